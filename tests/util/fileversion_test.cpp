#include "tests/support/testpaths.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(FileVersionTextTest, OurProgramsCarryTheProjectVersion)
{
    for (const char* program : {"Rivola1", "RivolaUp", "rivola-calc"}) {
        EXPECT_EQ(
            FileVersionText(test::ProgramPath(QString::fromLatin1(program))), QStringLiteral(RIVOLA_PROJECT_VERSION))
            << program;
    }
}

TEST(FileVersionTextTest, FilesWithoutAVersionGiveNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::WriteFile(dir.filePath(QStringLiteral("readme.txt")), "Rivola 1.0.0.0\n");
    EXPECT_EQ(FileVersionText(dir.filePath(QStringLiteral("readme.txt"))), QString());
    EXPECT_EQ(FileVersionText(dir.filePath(QStringLiteral("missing.exe"))), QString());
    // This test program links the reader but carries no version block of its own.
    EXPECT_EQ(FileVersionText(QCoreApplication::applicationFilePath()), QString());
}

// A version block as the build writes it: the marker, then NUL-terminated entries, then an empty one.
QByteArray versionBlock(std::initializer_list<const char*> entries)
{
    QByteArray block = QByteArray("RIVOLA-VERSION-BLOCK") + '\x01';
    for (const char* entry : entries)
        block += QByteArray(entry) + '\0';
    return block + '\0';
}

TEST(FileVersionTextTest, FollowsTheFirstTranslationToItsTable)
{
    struct Case {
        const char* name;
        QByteArray block;
        const char* expected;
    } const cases[] = {
        {"plain",
            versionBlock({"\\VarFileInfo\\Translation=041103A4", "\\StringFileInfo\\041103A4\\FileVersion=2.3.4.5"}),
            "2.3.4.5"},
        {"lower-case translation",
            versionBlock({"\\VarFileInfo\\Translation=041103a4", "\\StringFileInfo\\041103A4\\FileVersion=2.0.0.1"}),
            "2.0.0.1"},
        {"first of two translations",
            versionBlock({"\\VarFileInfo\\Translation=04090000,041103A4", "\\StringFileInfo\\041103A4\\FileVersion=9.9",
                "\\StringFileInfo\\04090000\\FileVersion=3.1"}),
            "3.1"},
        {"no translation", versionBlock({"\\StringFileInfo\\041103A4\\FileVersion=2.3.4.5"}), ""},
        {"no file version",
            versionBlock({"\\VarFileInfo\\Translation=041103A4", "\\StringFileInfo\\041103A4\\ProductName=Rivola"}),
            ""},
        {"version in another table",
            versionBlock({"\\VarFileInfo\\Translation=041103A4", "\\StringFileInfo\\04090000\\FileVersion=2.3"}), ""},
        {"entries after the end are not read",
            versionBlock({"\\VarFileInfo\\Translation=041103A4"})
                + QByteArray("\\StringFileInfo\\041103A4\\FileVersion=5.0"),
            ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::WriteFile(path,
            QByteArray("\x7f"
                       "ELF padding")
                + c.block + QByteArray("tail"));
        EXPECT_EQ(FileVersionText(path), QString::fromLatin1(c.expected)) << c.name;
    }
}

} // namespace
} // namespace rivola
