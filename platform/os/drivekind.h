#pragma once

#include <QString>

namespace rivola {

// What kind of storage a folder lies on, as the database start-up needs to know it.
enum class DriveKind {
    Network, // a network file system (a share of another computer)
    Unavailable, // the folder's parent does not exist
    Other, // local storage, also a folder whose volume the system cannot describe
};

// Tells the kind of a folder. Replaceable so tests can stage shares and missing drives.
class DriveKinds {
public:
    virtual ~DriveKinds() = default;
    virtual DriveKind kindOf(const QString& folder) const;
    // The volume (mount point) a folder lies on; for a folder that does not exist yet, the volume
    // of its nearest existing parent. Two folders on one volume give the same text.
    virtual QString volumeOf(const QString& folder) const;

    // The file-system type of the volume an existing path lies on ("ext4", "cifs", …); empty when
    // the system cannot describe that volume (inside a chroot or a container whose mount table
    // does not show its root).
    virtual QString fileSystemTypeOf(const QString& existingPath) const;

    // The one in use (the system's own unless a test installed another).
    static const DriveKinds& current();
    // Installs a replacement; nullptr restores the system's own. The caller keeps ownership.
    static void install(const DriveKinds* replacement);
};

// True for the file-system type names of network file systems.
bool IsNetworkFileSystem(const QString& type);

inline DriveKind DriveKindOf(const QString& folder)
{
    return DriveKinds::current().kindOf(folder);
}

inline QString VolumeOf(const QString& folder)
{
    return DriveKinds::current().volumeOf(folder);
}

} // namespace rivola
