#include "platform/os/drivekind.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(DriveKindTest, LocalFoldersAndMissingParents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(DriveKindOf(dir.path()), DriveKind::Other);
    EXPECT_EQ(DriveKindOf(dir.filePath(QStringLiteral("RivolaDB"))), DriveKind::Other);
    EXPECT_EQ(DriveKindOf(dir.filePath(QStringLiteral("gone/RivolaDB"))), DriveKind::Unavailable);
}

TEST(DriveKindTest, NetworkFileSystemNames)
{
    for (const char* name : {"cifs", "smb3", "nfs", "nfs4", "sshfs", "fuse.sshfs", "CIFS"})
        EXPECT_TRUE(IsNetworkFileSystem(QString::fromLatin1(name))) << name;
    for (const char* name : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "ntfs", ""})
        EXPECT_FALSE(IsNetworkFileSystem(QString::fromLatin1(name))) << name;
}

class ShareDouble : public DriveKinds {
public:
    DriveKind kindOf(const QString& folder) const override
    {
        return folder.startsWith(QStringLiteral("//server/")) ? DriveKind::Network : DriveKind::Other;
    }
};

TEST(DriveKindTest, ATestDoubleCanStandInAndBeRemoved)
{
    const ShareDouble shares;
    DriveKinds::install(&shares);
    EXPECT_EQ(DriveKindOf(QStringLiteral("//server/RivolaDB")), DriveKind::Network);
    DriveKinds::install(nullptr);
    EXPECT_EQ(DriveKindOf(QStringLiteral("/nonexistent-root-folder/RivolaDB")), DriveKind::Unavailable);
}

} // namespace
} // namespace rivola
