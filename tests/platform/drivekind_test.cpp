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

// The system's classification with the volume description replaced: an empty type stands for a
// volume the system cannot describe, as inside a chroot whose mount table does not show its root.
class DescribedAs : public DriveKinds {
public:
    explicit DescribedAs(QString type)
        : m_type(std::move(type))
    {
    }
    QString fileSystemTypeOf(const QString&) const override { return m_type; }

private:
    QString m_type;
};

TEST(DriveKindTest, TheVolumeTypeDecidesForExistingFoldersOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.path();
    const QString toBeMade = dir.filePath(QStringLiteral("RivolaDB"));
    const QString parentGone = dir.filePath(QStringLiteral("gone/RivolaDB"));
    struct Case {
        const char* type;
        QString folder;
        DriveKind expected;
    } const cases[] = {
        {"", existing, DriveKind::Other},
        {"", toBeMade, DriveKind::Other},
        {"", parentGone, DriveKind::Unavailable},
        {"ext4", existing, DriveKind::Other},
        {"cifs", existing, DriveKind::Network},
        {"nfs4", toBeMade, DriveKind::Network},
        {"cifs", parentGone, DriveKind::Unavailable},
    };
    for (const Case& c : cases) {
        const DescribedAs drives {QString::fromLatin1(c.type)};
        EXPECT_EQ(drives.kindOf(c.folder), c.expected) << c.type << " " << c.folder.toStdString();
    }
}

} // namespace
} // namespace rivola
