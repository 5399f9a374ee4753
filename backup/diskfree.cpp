#include "backup/diskfree.h"

#include "util/paths.h"

#include <QFile>

#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/statvfs.h>
#else
#include <QStorageInfo>
#endif

namespace rivola {

qint64 DiskFreeBytes(const QString& folder)
{
    const QString path = FixSlashes(folder, 1);
#ifdef Q_OS_UNIX
    // The file system itself answers, so a folder whose volume the mount table does not describe
    // (a container or a chroot without /proc) still has its free space.
    struct statvfs volume { };
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        return 0;
    const auto bytes = static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
    return static_cast<qint64>(std::min<unsigned long long>(bytes, std::numeric_limits<qint64>::max()));
#else
    const QStorageInfo volume(path);
    return volume.isValid() ? std::max<qint64>(volume.bytesAvailable(), 0) : 0;
#endif
}

} // namespace rivola
