/*
 * Checks FileVersionText on the built programs, on files without a version, and on synthetic files
 * that hold a version block. The rows show how the version is found: the first translation code is
 * read, then the FileVersion entry under the StringFileInfo table for that code. Any missing link
 * gives an empty string.
 */
#include "tests/support/testpaths.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(FileVersionTextTest, OurProgramsCarryTheProjectVersion)
{
    // RIVOLA_PROJECT_VERSION comes from the build, so each listed program must carry the block
    // with that version.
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
    // Text that looks like a version but has no marker is not read as one.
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
    // The rows show that the table code is compared without regard to case, that only the first
    // listed translation counts, and that nothing after the empty entry is read.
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
        // Padding before and after places the block inside a larger file rather than at its start.
        test::WriteFile(path,
            QByteArray("\x7f"
                       "ELF padding")
                + c.block + QByteArray("tail"));
        EXPECT_EQ(FileVersionText(path), QString::fromLatin1(c.expected)) << c.name;
    }
}

// The file is read in pieces of a mebibyte: a block is found wherever it stands against the
// boundaries of the pieces, and a marker without a usable block before the right one is passed over.
TEST(FileVersionTextTest, FindsTheBlockAcrossTheBoundariesOfThePiecesRead)
{
    const QByteArray block
        = versionBlock({"\\VarFileInfo\\Translation=041103A4", "\\StringFileInfo\\041103A4\\FileVersion=7.6.5.4"});
    const qsizetype piece = qsizetype(1) << 20;
    // At piece - 7, the 20-byte marker straddles the first boundary. At piece - 30, the marker and
    // the 0x01 byte take 21 bytes before the boundary, so the entries straddle it.
    struct Case {
        const char* name;
        qsizetype blockAt;
        QByteArray before;
    } const cases[] = {
        {"marker split by the boundary", piece - 7, {}},
        {"entries split by the boundary", piece - 30, {}},
        {"block at the boundary", piece, {}},
        {"block in the third piece", 2 * piece + 100, {}},
        {"a marker without entries in the first piece", piece + 500,
            QByteArray("RIVOLA-VERSION-BLOCK") + '\x01' + QByteArray(1, '\0')},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        // For the last row, before holds a marker, 0x01 and only the ending empty entry, so the
        // reader must pass over that block to reach the real one.
        QByteArray bytes = QByteArray("\x7f"
                                      "ELF")
            + c.before;
        // Pads with 'x' so the block begins exactly at blockAt, counting the magic and any earlier
        // bytes; for piece - 7 the pad is 1048569 - 4 = 1048565 bytes.
        bytes += QByteArray(c.blockAt - bytes.size(), 'x');
        // The trailing bytes keep the block away from the end of the file.
        bytes += block + QByteArray(5000, 'y');
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::WriteFile(path, bytes);
        EXPECT_EQ(FileVersionText(path), QStringLiteral("7.6.5.4")) << c.name;
    }
}

} // namespace
} // namespace rivola
