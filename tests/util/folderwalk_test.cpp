#include "tests/support/testpaths.h"
#include "util/folderwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace rivola {
namespace {

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A database folder as the backup finds it: a table, files the walks must skip, a hidden file and
// a subfolder.
class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        source = m_dir.filePath(QStringLiteral("source"));
        target = m_dir.filePath(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkpath(target));
        test::WriteFile(source + QStringLiteral("/SinseiT13.dat"), "table");
        test::WriteFile(source + QStringLiteral("/Setup.NET"), "skip me");
        test::WriteFile(source + QStringLiteral("/lower.net"), "copy me");
        test::WriteFile(source + QStringLiteral("/Backup.LZH"), "archive");
        test::WriteFile(source + QStringLiteral("/.hidden"), "hidden!");
        test::WriteFile(source + QStringLiteral("/sub/inner.dat"), "inner");
    }

    QString source;
    QString target;

private:
    QTemporaryDir m_dir;
};

TEST_F(FolderWalkTest, CopyFolderFilesSkipsDotNetAndSubfolders)
{
    EXPECT_TRUE(CopyFolderFiles(source, target));
    EXPECT_EQ(filesIn(target),
        (QStringList {QStringLiteral(".hidden"), QStringLiteral("Backup.LZH"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("lower.net")}));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub")));
    EXPECT_EQ(contentOf(target + QStringLiteral("/lower.net")), QByteArray("copy me"));
}

TEST_F(FolderWalkTest, CopyBackupFilesAlsoSkipsLzh)
{
    EXPECT_TRUE(CopyBackupFiles(source, target + QLatin1Char('/')));
    EXPECT_EQ(filesIn(target),
        (QStringList {QStringLiteral(".hidden"), QStringLiteral("SinseiT13.dat"), QStringLiteral("lower.net")}));
}

TEST_F(FolderWalkTest, CopiesReplaceExistingFilesEvenReadOnlyOnes)
{
    test::WriteFile(target + QStringLiteral("/SinseiT13.dat"), "an older and longer table");
    QFile::setPermissions(target + QStringLiteral("/SinseiT13.dat"), QFile::ReadOwner);
    EXPECT_TRUE(CopyFolderFiles(source, target));
    EXPECT_EQ(contentOf(target + QStringLiteral("/SinseiT13.dat")), QByteArray("table"));
}

TEST_F(FolderWalkTest, CopyFailsWhenTheTargetIsMissingAndSucceedsOnAnEmptyFolder)
{
    EXPECT_FALSE(CopyFolderFiles(source, target + QStringLiteral("/missing")));
    EXPECT_FALSE(CopyBackupFiles(source, target + QStringLiteral("/missing")));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/empty")));
    EXPECT_TRUE(CopyFolderFiles(target + QStringLiteral("/empty"), target));
    EXPECT_EQ(filesIn(target), QStringList());
}

TEST_F(FolderWalkTest, SizeCountsOnlyTheFilesDirectlyInTheFolder)
{
    // table 5 + skip me 7 + copy me 7 + archive 7 + hidden! 7; the subfolder's file is not counted.
    EXPECT_EQ(FolderFilesSize(source), 33);
    EXPECT_EQ(FolderFilesSize(target), 0);
}

TEST_F(FolderWalkTest, ClearReadOnlyFlagsKeepsTheOtherAttributes)
{
    const QString table = source + QStringLiteral("/SinseiT13.dat");
    QFile::setPermissions(table, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup);
    ClearReadOnlyFlags(source);
    const QFile::Permissions after = QFile::permissions(table);
    EXPECT_TRUE(after.testFlag(QFile::WriteOwner));
    EXPECT_TRUE(after.testFlag(QFile::ExeOwner));
    EXPECT_TRUE(after.testFlag(QFile::ReadGroup));
    EXPECT_FALSE(after.testFlag(QFile::WriteGroup));
}

TEST_F(FolderWalkTest, DeleteFolderFilesKeepsSubfolders)
{
    DeleteFolderFiles(source);
    EXPECT_EQ(filesIn(source), QStringList());
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/sub/inner.dat")));
}

TEST_F(FolderWalkTest, DeleteFolderTreeRemovesEverythingButNeverFollowsALink)
{
    const QString outside = target + QStringLiteral("/keep.dat");
    test::WriteFile(outside, "outside");
    ASSERT_TRUE(QFile::link(target, source + QStringLiteral("/sub/link-to-target")));
    test::WriteFile(source + QStringLiteral("/sub/deeper/more.dat"), "more");

    DeleteFolderTree(source);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(contentOf(outside), QByteArray("outside"));
}

TEST_F(FolderWalkTest, DeleteFolderTreeLeavesWhatItCannotDelete)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    QFile::setPermissions(source + QStringLiteral("/sub"), QFile::ReadOwner | QFile::ExeOwner);
    DeleteFolderTree(source);
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/sub/inner.dat")));
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("/SinseiT13.dat")));
    QFile::setPermissions(source + QStringLiteral("/sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FolderWalkTest, WalksLetPendingEventsRun)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    FolderFilesSize(source);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace rivola
