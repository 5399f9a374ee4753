#include "platform/os/drivekind.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace rivola {

namespace {

const DriveKinds g_system;
const DriveKinds* g_current = &g_system;

} // namespace

bool IsNetworkFileSystem(const QString& type)
{
    static const QStringList network = {
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("smb"),
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("9p"),
        QStringLiteral("afs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("glusterfs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("ceph"),
        QStringLiteral("fuse.smbnetfs"),
    };
    return network.contains(type.toLower());
}

DriveKind DriveKinds::kindOf(const QString& folder) const
{
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QFileInfo info(path);
    const QString parent = info.isRoot() ? path : info.absolutePath();
    if (!QFileInfo::exists(parent))
        return DriveKind::Unavailable;
    // A volume that cannot be described is still a local folder that exists: only a missing
    // parent makes a drive unavailable.
    const QString type = fileSystemTypeOf(QFileInfo::exists(path) ? path : parent);
    return IsNetworkFileSystem(type) ? DriveKind::Network : DriveKind::Other;
}

QString DriveKinds::fileSystemTypeOf(const QString& existingPath) const
{
    const QStorageInfo storage(existingPath);
    return storage.isValid() ? QString::fromLatin1(storage.fileSystemType()) : QString();
}

QString DriveKinds::volumeOf(const QString& folder) const
{
    QString path = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(folder))).absoluteFilePath();
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return QStorageInfo(path).rootPath();
}

const DriveKinds& DriveKinds::current()
{
    return *g_current;
}

void DriveKinds::install(const DriveKinds* replacement)
{
    g_current = replacement ? replacement : &g_system;
}

} // namespace rivola
