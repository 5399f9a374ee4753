/*
 * Tests the list of published files kept in the [#MANIFEST] section of an update configuration.
 * ReadManifest turns that section into entries and log lines for rejected ones, ReadDownloadList
 * must never take the section for a release, WithManifestEntries writes entries back into the
 * text, and MismatchWithEntry and CopyMatchingEntry check data against an entry's size and SHA-256
 * digest.
 */
#include "platform/os/sjis.h"
#include "update/manifest.h"
#include "update/updateconfig.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// SHA-256 of "abc" and of nothing (FIPS 180-2 examples).
const char* const kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* const kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Formats each entry as name, version, size and digest; toHex gives lower case, so a digest read
// in upper case still equals kEmpty.
std::vector<std::string> entries(const Manifest& manifest)
{
    std::vector<std::string> out;
    for (const ManifestEntry& entry : manifest.entries)
        out.push_back(QStringLiteral("%1 %2 %3 %4")
                          .arg(entry.fileName, entry.version)
                          .arg(entry.size)
                          .arg(QString::fromLatin1(entry.sha256.toHex()))
                          .toStdString());
    return out;
}

TEST(Manifest, EachLineGivesAFileItsVersionSizeAndDigest)
{
    // Only lines under [#MANIFEST] count: abc.dll=EXEDir before it and other.so in the later
    // section are not entries, and spaces around = are allowed.
    const QByteArray text = QByteArray("[1.0.0.2]\r\nabc.dll=EXEDir\r\n[#MANIFEST]\r\nabc.dll=1.0.0.2,3,") + kAbc
        + "\r\nempty.txt = 1.0.0.2,0," + QByteArray(kEmpty).toUpper() + "\r\n; a comment\r\n"
        + ToSjis(QStringLiteral("説明書.pdf=1.0.0.2,3,")) + kAbc + "\r\n" + "abc.dll=1.0.0.3,3," + kAbc
        + "\r\n" // listed again: the last entry counts
        + "../x.so=1.0.0.2,3," + kAbc + "\r\n" // not a plain file name
        + "short.so=1.0.0.2,3,ba7816bf\r\n" // digest cut short
        + "nosize.so=1.0.0.2,," + kAbc + "\r\n" + "nohex.so=1.0.0.2,3," + QByteArray(64, 'g') + "\r\n"
        + "noversion.so=,3," + kAbc + "\r\n" + "[1.0.0.3]\r\nother.so=1.0.0.3,3," + kAbc + "\r\n";
    const Manifest manifest = ReadManifest(text);
    EXPECT_EQ(entries(manifest),
        std::vector<std::string>({std::string("empty.txt 1.0.0.2 0 ") + kEmpty,
            std::string("説明書.pdf 1.0.0.2 3 ") + kAbc, std::string("abc.dll 1.0.0.3 3 ") + kAbc}));
    // Five lines are rejected, ../x.so, the short digest, the empty size, the non-hex digest and
    // the empty version; the comment line and the repeated abc.dll are not logged.
    ASSERT_EQ(manifest.log.size(), 5);
    EXPECT_EQ(manifest.log[0],
        QStringLiteral("公開されたファイルの一覧の項目「../x.so=1.0.0.2,3,%1」を読めないため無視しました。")
            .arg(QString::fromLatin1(kAbc)));
    EXPECT_TRUE(manifest.log[4].contains(QStringLiteral("noversion.so"))) << manifest.log[4].toStdString();
    EXPECT_EQ(manifest.find(QStringLiteral("abc.dll"))->version, QStringLiteral("1.0.0.3"));
    // find matches names case-sensitively.
    EXPECT_EQ(manifest.find(QStringLiteral("ABC.dll")), nullptr);
    EXPECT_EQ(manifest.find(QStringLiteral("other.so")), nullptr);
}

// The list of published files is never read as a release, not even without a recorded version.
TEST(Manifest, TheListIsNeverARelease)
{
    const QByteArray text = QByteArray("[#MANIFEST]\nabc.dll=1.0.0.2,3,") + kAbc + "\n";
    // The empty version and "#" are among the current versions tried, and none yields a record.
    for (const char* current : {"", "1.0.0.0", "#"})
        EXPECT_TRUE(ReadDownloadList(text, QString::fromLatin1(current), 1).records.empty()) << current;
}

TEST(Manifest, TheToolsLinesReplaceThoseOfTheSameFilesInTheSection)
{
    const ManifestEntry abc {QStringLiteral("abc.dll"), QStringLiteral("1.0.0.3"), 3, QByteArray::fromHex(kAbc)};
    const ManifestEntry empty {QStringLiteral("empty.txt"), QStringLiteral("1.0.0.3"), 0, QByteArray::fromHex(kEmpty)};
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"no section yet, CR LF lines", "[1.0.0.3]\r\nabc.dll=EXEDir\r\n",
            QByteArray("[1.0.0.3]\r\nabc.dll=EXEDir\r\n[#MANIFEST]\r\nabc.dll=1.0.0.3,3,") + kAbc
                + "\r\nempty.txt=1.0.0.3,0," + kEmpty + "\r\n"},
        {"a section with an old entry, before another section",
            QByteArray("[#MANIFEST]\nkeep.so=1.0.0.2,0,") + kEmpty + "\nabc.dll=1.0.0.2,0," + kEmpty
                + "\n\n[1.0.0.3]\nabc.dll=EXEDir",
            QByteArray("[#MANIFEST]\nkeep.so=1.0.0.2,0,") + kEmpty + "\nabc.dll=1.0.0.3,3," + kAbc
                + "\nempty.txt=1.0.0.3,0," + kEmpty + "\n\n[1.0.0.3]\nabc.dll=EXEDir\n"},
    };
    // Without a section one is appended using the text's CR LF endings; an existing section has
    // its old abc.dll replaced in place, keep.so kept, empty.txt added after its last entry before
    // the blank line, and a final line end added to the text.
    for (const auto& c : cases)
        EXPECT_EQ(WithManifestEntries(c.before, {abc, empty}).toStdString(), c.after.toStdString()) << c.what;
}

TEST(Manifest, OnlyTheListedSizeAndContentMatch)
{
    const ManifestEntry abc {QStringLiteral("abc.dll"), QStringLiteral("1.0.0.3"), 3, QByteArray::fromHex(kAbc)};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        QByteArray data;
        const char* fault; // "" when it matches
    } cases[] = {
        {"the listed file", "abc", ""},
        {"one byte more", "abcd", "abc.dll: 大きさ（4 バイト）が公開されたファイルの一覧（3 バイト）と異なります。"},
        {"one byte less", "ab", "abc.dll: 大きさ（2 バイト）が公開されたファイルの一覧（3 バイト）と異なります。"},
        {"the same size, other bytes", "abd", "abc.dll: 内容が公開されたファイルの一覧と異なります。"},
    };
    for (const auto& c : cases) {
        // Size is checked first: 4 or 2 bytes against 3 give the size message, and only equal
        // sizes reach the content digest.
        EXPECT_EQ(MismatchWithEntry(c.data, abc), QString::fromUtf8(c.fault)) << c.what;
        const QString source = dir.filePath(QStringLiteral("staged"));
        QFile file(source);
        // WriteOnly truncates, so the one staged file holds just this case's data.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        file.close();
        QBuffer copy;
        copy.open(QIODevice::WriteOnly);
        EXPECT_EQ(CopyMatchingEntry(source, copy, abc), QString::fromUtf8(c.fault)) << c.what;
        // An empty fault marks a match, and only then must the copy hold the whole data.
        if (*c.fault == 0) {
            EXPECT_EQ(copy.data(), c.data) << c.what;
        }
    }
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    // A source that doesn't exist gives a message naming it.
    EXPECT_TRUE(
        CopyMatchingEntry(dir.filePath(QStringLiteral("missing")), copy, abc).contains(QStringLiteral("missing")));
}

} // namespace
} // namespace rivola
