#include "platform/os/settings.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kSection = QStringLiteral("SETTING");

// Each test works on a key of its own under the sandboxed settings folder.
class SettingsTest : public ::testing::Test {
protected:
    QString key() const
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("Software\\KestrumTest\\") + QString::fromLatin1(info->name());
    }
};

TEST(AppKeyTest, TakesTheMajorVersionUpToTheFirstDot)
{
    struct Case {
        const char* version;
        const char* key;
    } const cases[] = {
        {"1.0.1.2", "Software\\Kestrum\\Rivola_1"},
        {"1.0.0.0", "Software\\Kestrum\\Rivola_1"},
        {"12.3.4.5", "Software\\Kestrum\\Rivola_12"},
        {"7", "Software\\Kestrum\\Rivola_7"},
        {"", "Software\\Kestrum\\Rivola_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppKeyFor(QString::fromLatin1(c.version)), QString::fromLatin1(c.key)) << c.version;
}

TEST_F(SettingsTest, MissingValuesReadAsTheCallersDefault)
{
    const Settings settings(key());
    EXPECT_EQ(
        settings.readText(kSection, QStringLiteral("PROXY_ADDRESS"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(settings.readText(kSection, QStringLiteral("PROXY_ADDRESS")), QString());
    EXPECT_EQ(settings.readInteger(kSection, QStringLiteral("PROXY_PORT"), 80), 80);
    EXPECT_TRUE(settings.readBool(kSection, QStringLiteral("MON_CALENDAR"), true));
    EXPECT_FALSE(settings.readBool(kSection, QStringLiteral("MON_CALENDAR"), false));
    EXPECT_FALSE(settings.readYesNo(kSection, QStringLiteral("SEIREKI"), false));
    EXPECT_FALSE(settings.hasValue(kSection, QStringLiteral("SEIREKI")));
}

TEST_F(SettingsTest, IntegersThatAreNotNumbersReadAsTheDefault)
{
    struct Case {
        const char* stored;
        int expected;
    } const cases[] = {
        {"8080", 8080},
        {"-5", -5},
        {"0", 0},
        {"abc", 80},
        {"", 80},
        {"80x", 80},
        {"1.5", 80},
        {"99999999999", 80},
    };
    for (const Case& c : cases) {
        Settings(key()).writeText(kSection, QStringLiteral("PROXY_PORT"), QString::fromLatin1(c.stored));
        EXPECT_EQ(Settings(key()).readInteger(kSection, QStringLiteral("PROXY_PORT"), 80), c.expected) << c.stored;
    }
}

TEST_F(SettingsTest, EveryValueIsStoredAsText)
{
    {
        Settings settings(key());
        settings.writeInteger(QStringLiteral("CONST"), QStringLiteral("UP_KAKUNIN_DAY"), 45000);
        settings.writeBool(QStringLiteral("CALENDAR"), QStringLiteral("MON_CALENDAR"), true);
        settings.writeBool(QStringLiteral("CALENDAR"), QStringLiteral("OTHER"), false);
        settings.writeYesNo(kSection, QStringLiteral("PROXY"), false);
    }
    const Settings settings(key());
    EXPECT_EQ(settings.readText(QStringLiteral("CONST"), QStringLiteral("UP_KAKUNIN_DAY")), QStringLiteral("45000"));
    EXPECT_EQ(settings.readText(QStringLiteral("CALENDAR"), QStringLiteral("MON_CALENDAR")), QStringLiteral("1"));
    EXPECT_EQ(settings.readText(QStringLiteral("CALENDAR"), QStringLiteral("OTHER")), QStringLiteral("0"));
    EXPECT_EQ(settings.readText(kSection, QStringLiteral("PROXY")), QStringLiteral("NO"));
    EXPECT_EQ(settings.readInteger(QStringLiteral("CONST"), QStringLiteral("UP_KAKUNIN_DAY"), 0), 45000);
    EXPECT_TRUE(settings.readBool(QStringLiteral("CALENDAR"), QStringLiteral("MON_CALENDAR"), false));
    EXPECT_FALSE(settings.readBool(QStringLiteral("CALENDAR"), QStringLiteral("OTHER"), true));

    // Stored as a string in the file itself, not in a typed form of the settings library.
    QFile file(settings.location());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("UP_KAKUNIN_DAY=45000")) << content.toStdString();
    EXPECT_FALSE(content.contains("@Variant")) << content.toStdString();
}

TEST_F(SettingsTest, AnyTextButNoCountsAsYes)
{
    struct Case {
        const char* stored;
        bool expected;
    } const cases[] = {{"NO", false}, {"YES", true}, {"no", true}, {"", true}, {"0", true}, {"NO ", true}};
    for (const Case& c : cases) {
        Settings(key()).writeText(kSection, QStringLiteral("SEIREKI"), QString::fromLatin1(c.stored));
        EXPECT_EQ(Settings(key()).readYesNo(kSection, QStringLiteral("SEIREKI"), false), c.expected) << c.stored;
    }
}

TEST_F(SettingsTest, TextsComeBackExactly)
{
    const QString texts[] = {
        QStringLiteral("C:\\Program Files\\Kestrum\\Rivola\\RivolaDB\\"),
        QStringLiteral("保有"),
        QStringLiteral("proxy.example.com, backup;x=1 \"quoted\""),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("#12#"),
    };
    for (const QString& text : texts) {
        Settings(key()).writeText(QStringLiteral("CONST"), QStringLiteral("DBPath"), text);
        EXPECT_EQ(Settings(key()).readText(QStringLiteral("CONST"), QStringLiteral("DBPath")), text)
            << text.toStdString();
    }
}

TEST_F(SettingsTest, KeysAndSectionsAreSeparate)
{
    Settings(key()).writeText(QStringLiteral("CONST"), QStringLiteral("Version"), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(
        Settings(key() + QStringLiteral("_2")).readText(QStringLiteral("CONST"), QStringLiteral("Version")), QString());
    EXPECT_EQ(Settings(key()).readText(QStringLiteral("SETTING"), QStringLiteral("Version")), QString());

    Settings(key()).deleteValue(QStringLiteral("CONST"), QStringLiteral("Version"));
    EXPECT_FALSE(Settings(key()).hasValue(QStringLiteral("CONST"), QStringLiteral("Version")));
}

TEST_F(SettingsTest, NoValueIsReadThroughAnotherFile)
{
    // The maker's common file beside the key's own folder is the first place the settings library
    // would look for a value the key's own file lacks.
    const QString own = Settings(key()).location();
    const QString common = QFileInfo(own).absolutePath() + QStringLiteral(".ini");
    QFile::remove(own);
    {
        QFile file(common);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write("[CONST]\nCSKubun=1\nNowVersion=9.9.9.9\n"), 0);
    }
    const Settings settings(key());
    EXPECT_EQ(settings.readText(QStringLiteral("CONST"), QStringLiteral("NowVersion")), QString());
    EXPECT_EQ(settings.readInteger(QStringLiteral("CONST"), QStringLiteral("CSKubun"), 0), 0);
    EXPECT_FALSE(settings.hasValue(QStringLiteral("CONST"), QStringLiteral("CSKubun")));
    QFile::remove(common);
}

TEST_F(SettingsTest, AWriteThatCannotBeStoredIsReported)
{
    const QString expectedStart = QStringLiteral("設定ファイル「");
    const QString expectedEnd = QStringLiteral("」に書き込めません。\r\n"
                                               "フォルダのアクセス権とディスクの空き容量を確認して下さい。");

    // The key's folder cannot be made: a file stands in its place (this stops the superuser too).
    const QString blockedKey = key() + QStringLiteral("\\Blocked");
    const QString blockedFile = Settings(blockedKey).location();
    const QString blocker = QFileInfo(blockedFile).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    struct Write {
        const char* what;
        std::function<void(Settings&)> act;
    } const writes[] = {
        {"text",
            [](Settings& s) { s.writeText(QStringLiteral("CONST"), QStringLiteral("DBPath"), QStringLiteral("/a/")); }},
        {"integer", [](Settings& s) { s.writeInteger(QStringLiteral("CONST"), QStringLiteral("CSKubun"), 1); }},
        {"bool", [](Settings& s) { s.writeBool(QStringLiteral("CALENDAR"), QStringLiteral("MON_CALENDAR"), true); }},
        {"yes/no", [](Settings& s) { s.writeYesNo(kSection, QStringLiteral("PROXY"), true); }},
    };
    for (const Write& w : writes) {
        Settings settings(blockedKey);
        try {
            w.act(settings);
            ADD_FAILURE() << w.what << ": the failed write was not reported";
        } catch (const SettingsWriteError& error) {
            EXPECT_EQ(
                QString::fromUtf8(error.what()), expectedStart + QDir::toNativeSeparators(blockedFile) + expectedEnd)
                << w.what;
        }
    }
    QFile::remove(blocker);

    // A settings folder the user may not write to.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString readOnly = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(readOnly + QStringLiteral("/KestrumTest")));
    ASSERT_TRUE(test::HandToUnprivileged(dir.path()));
    ASSERT_TRUE(test::SetFolderWritable(readOnly + QStringLiteral("/KestrumTest"), false));
    const QString name = key();
    const QByteArray outcome = test::RunUnprivileged([&] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, readOnly);
        Settings settings(name);
        try {
            settings.writeText(QStringLiteral("CONST"), QStringLiteral("DBPath"), QStringLiteral("/a/"));
            return QByteArrayLiteral("stored");
        } catch (const SettingsWriteError& error) {
            return QByteArray(error.what());
        }
    });
    ASSERT_TRUE(test::SetFolderWritable(readOnly + QStringLiteral("/KestrumTest"), true));
    EXPECT_EQ(QString::fromUtf8(outcome),
        expectedStart + readOnly + QStringLiteral("/KestrumTest/")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            + QStringLiteral(".ini") + expectedEnd);
    EXPECT_EQ(QDir(readOnly + QStringLiteral("/KestrumTest"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

TEST_F(SettingsTest, LivesUnderTheUsersConfigurationFolder)
{
    const QString location = Settings(key()).location();
    const QString config = QDir::fromNativeSeparators(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    EXPECT_TRUE(location.startsWith(config)) << location.toStdString();
    EXPECT_TRUE(location.endsWith(QStringLiteral("KestrumTest/")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
        + QStringLiteral(".ini")))
        << location.toStdString();
}

} // namespace
} // namespace rivola
