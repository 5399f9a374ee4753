/*
 * Tests the INI helpers against real files in a temporary folder. Reads match section and key
 * case-insensitively and trim spaces. Writes rewrite the file with CRLF line endings, keeping the
 * sections and keys they don't touch. A file that exists but can't be read is reported as
 * unreadable and is never overwritten.
 */
#include "db/inifile.h"

#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Gives an empty array when the file can't be opened, so it is only used on files this process may
// read.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(IniFileTest, ReadsByCaseInsensitiveSectionAndKey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DBPath.ini"));
    // Before the file exists, a lookup gives an empty string rather than failing.
    EXPECT_EQ(ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1")), QString());
    // The same key under an earlier section, a lower-case section name and spaces around key and
    // value check that only the matching section counts and that the value comes back trimmed.
    test::WriteFile(file,
        "[Other]\r\nDBISAMDatabase1=wrong\r\n\r\n[dbisam]\r\n  dbisamdatabase1 = /srv/Kestrum/RivolaDB/ \r\n"
        "Next=1\r\n");
    EXPECT_EQ(ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1")),
        QStringLiteral("/srv/Kestrum/RivolaDB/"));
    EXPECT_EQ(ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("Missing")), QString());
    EXPECT_EQ(ReadIniText(file, QStringLiteral("Missing"), QStringLiteral("Next")), QString());
}

TEST(IniFileTest, WritesIntoTheRightSectionAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DBCreate.ini"));
    // A first write to a missing file creates it with just the one section and key.
    ASSERT_TRUE(WriteIniText(file, QStringLiteral("CONST"), QStringLiteral("DBCreate"), QStringLiteral("PC-1")));
    EXPECT_EQ(contents(file), QByteArray("[CONST]\r\nDBCreate=PC-1\r\n"));

    ASSERT_TRUE(WriteIniText(file, QStringLiteral("CONST"), QStringLiteral("DBCreate"), QStringLiteral("PC-2")));
    ASSERT_TRUE(WriteIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"), QStringLiteral("/a/")));
    // The lower-case section name lands in the existing CONST section, with the new key appended
    // after its last key and before the blank line that separates sections.
    ASSERT_TRUE(WriteIniText(file, QStringLiteral("const"), QStringLiteral("Other"), QStringLiteral("x")));
    EXPECT_EQ(
        contents(file), QByteArray("[CONST]\r\nDBCreate=PC-2\r\nOther=x\r\n\r\n[DBISAM]\r\nDBISAMDatabase1=/a/\r\n"));
    EXPECT_EQ(ReadIniText(file, QStringLiteral("CONST"), QStringLiteral("DBCreate")), QStringLiteral("PC-2"));
    EXPECT_EQ(ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1")), QStringLiteral("/a/"));

    // A non-ASCII value must come back unchanged after a write and a read.
    const QString japanese = QStringLiteral("/home/利用者/Kestrum/Rivola/RivolaDB/");
    ASSERT_TRUE(WriteIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"), japanese));
    EXPECT_EQ(ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1")), japanese);
}

TEST(IniFileTest, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteIniText(dir.filePath(QStringLiteral("gone/DBCreate.ini")), QStringLiteral("CONST"),
        QStringLiteral("DBCreate"), QStringLiteral("PC")));
}

TEST(IniFileTest, AFileThatCannotBeReadIsNeitherTakenForAnEmptyOneNorReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("DBPath.ini"));
    const QByteArray kept = "[DBISAM]\r\nDBISAMDatabase1=/srv/Kestrum/RivolaDB/\r\n";
    test::WriteFile(file, kept);
    ASSERT_TRUE(test::HandToUnprivileged(dir.path()));
    // With every permission removed the file still exists, so it must not be taken for an empty
    // one.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    const QByteArray outcome = test::RunUnprivileged([&] {
        bool readable = true;
        const QString value = ReadIniText(file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"), &readable);
        const bool written = WriteIniText(
            file, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"), QStringLiteral("/other/"));
        return QStringLiteral("value=%1 readable=%2 written=%3").arg(value).arg(readable).arg(written).toUtf8();
    });
    // Permissions are restored before the checks, since contents() would otherwise read nothing
    // and hide whether the write left the file alone.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(outcome, QByteArray("value= readable=0 written=0"));
    EXPECT_EQ(contents(file), kept);

    // A missing file is readable: it holds nothing.
    bool readable = false;
    EXPECT_EQ(ReadIniText(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("CONST"), QStringLiteral("DBCreate"),
                  &readable),
        QString());
    EXPECT_TRUE(readable);
}

} // namespace
} // namespace rivola
