#include "platform/os/sjis.h"
#include "update/updateconfig.h"
#include "update/versiontext.h"

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(VersionText, VersionsCompareAsCodePage932Bytes)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.0.1.10", "1.0.1.9", -1}, // bytes, not numbers
        {"1.0.1.2", "1.0.1.2", 0},
        {"1.0.2.0", "1.0.10.0", 1},
        {"2.0", "1.9.9.9", 1},
        {"1.0", "1.0.0.1", -1},
        {"最新バージョン不明", "9.9.9.9", 1}, // placeholders sort after digits and points
        {"最新", "保有", -1}, // 0x8D.. before 0x95.. in code page 932, unlike their UTF-16 order
        {"", "1.0.0.0", -1},
    };
    for (const auto& c : cases) {
        const int result = CompareVersionTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(MajorVersionOf(QStringLiteral("12.0.1.2")), QStringLiteral("12"));
    EXPECT_EQ(MajorVersionOf(QStringLiteral("7")), QStringLiteral("7"));
}

TEST(UpdateConfig, OnlyPlainFileNamesMayBecomeLocalFiles)
{
    for (const char* good : {"Rivola1", "RivolaHelp.zip", "a..b", "名前.txt", ".hidden"})
        EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "../../x", "/etc/passwd", "sub/x", "a\\b", "..\\x", "C:x", "C:\\x"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
}

// The records as "name=kind" texts, for readable failures.
std::vector<std::string> records(const DownloadList& list)
{
    std::vector<std::string> out;
    for (const DownloadRecord& record : list.records)
        out.push_back((record.fileName + QLatin1Char('=') + record.targetKind).toStdString());
    return out;
}

const QByteArray kConfig = "; maker's file list\r\n"
                           "[1.0.1.5]\r\n"
                           "old.dll=EXEDir\r\n"
                           "[1.0.1.9]\r\n"
                           "same.txt=DownDir\r\n"
                           "[1.0.2.0]\r\n"
                           "A.dll=EXEDir\r\n"
                           "Help.zip=ZIPDir\r\n"
                           "B.dat=DownDir\r\n"
                           "[1.0.1.10]\r\n" // sorts before 1.0.1.9: not newer
                           "ten.dll=EXEDir\r\n"
                           "[1.0.3.0]\n"
                           "A.dll=DownDir\n"
                           "C.dll=EXEDir\n"
                           "Help.zip=EXEDir\n";

TEST(UpdateConfig, NewerSectionsCountAndTheLastListingOfAFileWins)
{
    const struct {
        const char* what;
        int csKind;
        std::vector<std::string> expected;
    } cases[] = {
        {"server or stand-alone PC", 1, {"B.dat=DownDir", "A.dll=DownDir", "C.dll=EXEDir", "Help.zip=EXEDir"}},
        // A client takes only program-folder files; a later non-EXEDir listing does not remove an
        // earlier EXEDir one, because that key is skipped before it is compared.
        {"client PC", 0, {"A.dll=EXEDir", "C.dll=EXEDir", "Help.zip=EXEDir"}},
    };
    for (const auto& c : cases) {
        const DownloadList list = ReadDownloadList(kConfig, QStringLiteral("1.0.1.9"), c.csKind);
        EXPECT_EQ(records(list), c.expected) << c.what;
        EXPECT_TRUE(list.log.isEmpty()) << c.what;
    }
    EXPECT_TRUE(ReadDownloadList(kConfig, QStringLiteral("1.0.3.0"), 1).records.empty());
    EXPECT_TRUE(ReadDownloadList(QByteArray(), QStringLiteral("1.0.0.0"), 1).records.empty());
}

TEST(UpdateConfig, KeysThatAreNotPlainFileNamesAreSkippedAndLogged)
{
    const QByteArray text = "[2.0.0.0]\n"
                            "../../x=EXEDir\n"
                            "/etc/cron.d/job=DownDir\n"
                            "good.dll=EXEDir\n"
                            "C:\\Windows\\x=EXEDir\n"
                            "=EXEDir\n"
                            "no separator line\n"
        + ToSjis(QStringLiteral("説明書.pdf=DownDir\n"));
    const DownloadList list = ReadDownloadList(text, QStringLiteral("1.0.0.0"), 1);
    EXPECT_EQ(records(list), std::vector<std::string>({"good.dll=EXEDir", "説明書.pdf=DownDir"}));
    ASSERT_EQ(list.log.size(), 3);
    EXPECT_TRUE(list.log[0].contains(QStringLiteral("../../x"))) << list.log[0].toStdString();
    EXPECT_TRUE(list.log[1].contains(QStringLiteral("/etc/cron.d/job")));
    EXPECT_TRUE(list.log[2].contains(QStringLiteral("C:\\Windows\\x")));
}

} // namespace
} // namespace rivola
