#include "backup/diskfree.h"

#include "util/paths.h"

#include <QStorageInfo>

namespace rivola {

qint64 DiskFreeBytes(const QString& folder)
{
    const QStorageInfo volume(FixSlashes(folder, 1));
    return volume.isValid() ? std::max<qint64>(volume.bytesAvailable(), 0) : 0;
}

} // namespace rivola
