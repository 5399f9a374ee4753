#include "tests/support/testpaths.h"
#include "update/stagingfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace rivola {
namespace {

const QFile::Permissions kOwnerOnly
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// The download folder is made only where no other user can swap it, and is itself closed to them.
TEST(StagingFolder, IsMadeOnlyUnderABaseNoOtherUserCanChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        mode_t mode; // of the real folder the base leads to
        bool throughLink;
        bool accepted;
    } cases[] = {
        {"a private base", 0700, false, true},
        {"a base others may read", 0755, false, true},
        {"a base everyone may write, with the sticky bit", 01777, false, true},
        {"a base everyone may write", 0777, false, false},
        {"a base the group may write", 0770, false, false},
        {"a link to a private base", 0700, true, true},
        {"a link to a base everyone may write", 0777, true, false},
    };
    int made = 0;
    for (const auto& c : cases) {
        const QString real = dir.filePath(QStringLiteral("real%1").arg(++made));
        ASSERT_TRUE(QDir().mkpath(real));
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), c.mode), 0);
        QString base = real;
        if (c.throughLink) {
            base = real + QStringLiteral(".link");
            ASSERT_TRUE(QFile::link(real, base));
        }
        QString error;
        {
            const std::unique_ptr<StagingFolder> staging = StagingFolder::Create(base, &error);
            EXPECT_EQ(staging != nullptr, c.accepted) << c.what << ": " << error.toStdString();
            EXPECT_EQ(error.isEmpty(), c.accepted) << c.what;
            if (staging) {
                const QFileInfo folder(staging->path());
                EXPECT_FALSE(folder.isSymLink()) << c.what;
                EXPECT_TRUE(folder.isDir()) << c.what;
                EXPECT_EQ(folder.absolutePath(), QFileInfo(real).canonicalFilePath()) << c.what;
                EXPECT_EQ(folder.permissions(), kOwnerOnly) << c.what;
                test::WriteFile(staging->filePath(QStringLiteral("program")), "checked");
            }
        }
        // Gone with everything in it, or never made.
        EXPECT_TRUE(QDir(real).isEmpty()) << c.what;
    }
}

TEST(StagingFolder, APrivateFolderIsARealFolderOfThisUserClosedToOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));
    const QString file = dir.filePath(QStringLiteral("file"));
    test::WriteFile(file, "x");
    const struct {
        const char* what;
        QString path;
        mode_t mode;
        bool accepted;
    } cases[] = {
        {"mode 0700", folder, 0700, true},
        {"readable by others", folder, 0750, false},
        {"writable by others", folder, 0703, false},
        {"a link to a private folder", link, 0700, false},
        {"a file", file, 0700, false},
        {"missing", dir.filePath(QStringLiteral("missing")), 0700, false},
    };
    for (const auto& c : cases) {
        ::chmod(QFile::encodeName(folder).constData(), c.mode);
        const QString fault = PrivateFolderFault(c.path, true);
        EXPECT_EQ(fault.isEmpty(), c.accepted) << c.what << ": " << fault.toStdString();
    }
}

} // namespace
} // namespace rivola
