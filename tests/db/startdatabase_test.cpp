// The start-up of the database: a fresh installation, the registry paths, and what stops it.
#include "tests/db/startdatabasetest.h"

#include "platform/dbengine/engineerror.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::startdatabase;

TEST_F(StartDatabaseTest, TheFirstStartOfAFreshInstallationBuildsTheDatabase)
{
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));

    EXPECT_EQ(appValue("DBPath"), localDatabase());
    EXPECT_EQ(appValue("DefaultDir"), root() + QStringLiteral("Kestrum/"));
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    EXPECT_EQ(test::FilesIn(localDatabase()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
    EXPECT_EQ(QDir(programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList {QStringLiteral("DBPath.ini"), QStringLiteral("RivolaDB")}));
    EXPECT_EQ(ReadIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
                  QStringLiteral("DBISAMDatabase1")),
        localDatabase());
    EXPECT_EQ(ProgramFolder(), programFolder());
    EXPECT_EQ(DatabaseFolder(), localDatabase());
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(m_waits, 0);
    EXPECT_TRUE(asker.shown().empty());

    // Nothing else is written into this PC's settings.
    const auto valuesIn = [](const QString& key) {
        QSettings file(Settings(key).location(), QSettings::IniFormat);
        QStringList values = file.allKeys();
        values.sort();
        return values;
    };
    EXPECT_EQ(valuesIn(AppKey()), (QStringList {QStringLiteral("CONST/DBPath"), QStringLiteral("CONST/DefaultDir")}));
    EXPECT_EQ(valuesIn(VersionKey()), QStringList {QStringLiteral("CONST/CSKubun")});
}

TEST_F(StartDatabaseTest, AProgramOutsideAKestrumFolderStopsWithoutMakingAnything)
{
    test::ScriptedAsker asker;
    StartOptions start = options();
    start.programFolder = root() + QStringLiteral("Apps/Rivola/");
    ASSERT_TRUE(QDir().mkpath(start.programFolder));
    EXPECT_FALSE(StartDatabase(start));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::Ok);
    // The first line as it always was, and one line on what to do.
    EXPECT_EQ(asker.shown()[0].text,
        QStringLiteral("プログラムが【Kestrum】フォルダ内にないため処理できません。\r\n"
                       "Kestrum フォルダの中に scripts/install.sh でインストールして下さい。"));
    EXPECT_EQ(
        QDir(start.programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(StartDatabaseTest, TheRegistryPathsAreKeptInOrder)
{
    struct Case {
        QString dbPath; // before
        QString defaultDir; // before
        QString expectedDbPath;
        QString expectedDefaultDir;
    };
    const QString kestrum = root() + QStringLiteral("Kestrum/");
    m_drives.otherVolume = QStringLiteral("/otherdrive/");
    const Case cases[] = {
        {QString(), QString(), localDatabase(), kestrum},
        {QStringLiteral("//server/share/RivolaDB/"), QString(), localDatabase(), kestrum},
        {root() + QStringLiteral("data/"), QString(), localDatabase(), kestrum},
        // A RivolaDB folder elsewhere on the program's volume is this PC's choice and stays.
        {root() + QStringLiteral("data/RivolaDB/"), QStringLiteral("/kept/"), root() + QStringLiteral("data/RivolaDB/"),
            QStringLiteral("/kept/")},
        // On another volume it is reset, and DefaultDir loses its trailing separator.
        {QStringLiteral("/otherdrive/Kestrum/Rivola/RivolaDB/"), QStringLiteral("/kept/"), localDatabase(),
            root() + QStringLiteral("Kestrum")},
    };
    for (const Case& c : cases) {
        test::ResetDbSettings();
        {
            Settings settings(AppKey());
            if (!c.dbPath.isNull())
                settings.writeText(kConst, QStringLiteral("DBPath"), c.dbPath);
            if (!c.defaultDir.isNull())
                settings.writeText(kConst, QStringLiteral("DefaultDir"), c.defaultDir);
        }
        ASSERT_TRUE(StartDatabase(options())) << c.dbPath.toStdString();
        EXPECT_EQ(appValue("DBPath"), c.expectedDbPath) << c.dbPath.toStdString();
        EXPECT_EQ(appValue("DefaultDir"), c.expectedDefaultDir) << c.dbPath.toStdString();
    }

    // A program folder without "/Rivola" leaves DefaultDir empty.
    test::ResetDbSettings();
    StartOptions start = options();
    start.programFolder = root() + QStringLiteral("Kestrum/Tools/");
    ASSERT_TRUE(QDir().mkpath(start.programFolder));
    ASSERT_TRUE(StartDatabase(start));
    EXPECT_EQ(appValue("DefaultDir"), QStringLiteral("<missing>"));
    EXPECT_EQ(appValue("DBPath"), start.programFolder + QStringLiteral("RivolaDB/"));
}

// What a start-up run by a user without the rights to some folder did: its result, or the kind
// and text of the error it raised.
QByteArray StartUnprivileged(const StartOptions& start, const QString& configFolder)
{
    return test::RunUnprivileged([&] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder);
        test::ScriptedAsker asker;
        try {
            const bool result = StartDatabase(start);
            return QByteArray(result ? "true" : "false") + QByteArray::number(int(asker.shown().size()));
        } catch (const StartUpError& error) {
            return QByteArray("StartUpError: ") + error.what();
        } catch (const SettingsWriteError& error) {
            return QByteArray("SettingsWriteError: ") + error.what();
        } catch (const EngineError& error) {
            return QByteArray("EngineError ") + QByteArray::number(error.code) + ": " + error.what();
        } catch (const std::exception& error) {
            return QByteArray("other: ") + error.what();
        }
    });
}

// A file or folder the start-up cannot write stops it with a message naming it; nothing after
// that step runs, and no lock stays behind.
TEST_F(StartDatabaseTest, WhatCannotBeWrittenOrReadStopsTheStartUp)
{
    const QString config = root() + QStringLiteral("config/");
    const QString settingsFolder = config + QStringLiteral("Kestrum/");
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    const QString advice = QStringLiteral("\r\nフォルダのアクセス権とディスクの空き容量を確認して下さい。");
    const QString lock = localDatabase() + QStringLiteral("DBCreate.ini");
    const QString ini = programFolder() + QStringLiteral("DBPath.ini");

    // The settings folder is read-only: the first setting cannot be stored.
    ASSERT_TRUE(test::SetFolderWritable(settingsFolder, false));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("SettingsWriteError: 設定ファイル「") + settingsFolder
            + QStringLiteral("Rivola_1.ini」に書き込めません。") + advice);
    ASSERT_TRUE(test::SetFolderWritable(settingsFolder, true));
    EXPECT_EQ(TreeOf(programFolder()), QStringList());

    // The program folder is read-only: the database folder cannot be made.
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), false));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("StartUpError: データベースフォルダ「") + localDatabase()
            + QStringLiteral("」を作成できません。") + advice);
    EXPECT_EQ(TreeOf(programFolder()), QStringList());

    // The database folder exists but "DBPath.ini" cannot be written beside the program.
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), true));
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), false));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("StartUpError: ファイル「") + ini + QStringLiteral("」に書き込めません。") + advice);
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), true));
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_FALSE(QFileInfo::exists(ini));

    // The database folder is read-only: the creation lock cannot be taken, no table is built.
    // That is a matter of access rights, told by the access-denied error.
    QDir(localDatabase()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    ASSERT_TRUE(test::SetFolderWritable(localDatabase(), false));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("EngineError 11013: ファイル「") + lock + QStringLiteral("」に書き込めません。") + advice);
    ASSERT_TRUE(test::SetFolderWritable(localDatabase(), true));
    EXPECT_EQ(TreeOf(programFolder()), QStringList {QStringLiteral("RivolaDB")});

    // A "DBPath.ini" or a lock that cannot be read is not taken for an absent one.
    test::WriteFile(ini, "[DBISAM]\r\nDBISAMDatabase1=/elsewhere/RivolaDB/\r\n");
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::Permissions()));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("StartUpError: ファイル「") + ini
            + QStringLiteral("」を読み込めません。\r\nファイルのアクセス権を確認して下さい。"));
    ASSERT_TRUE(QFile::remove(ini));
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::Permissions()));
    EXPECT_EQ(QString::fromUtf8(StartUnprivileged(options(), config)),
        QStringLiteral("EngineError 11013: ファイル「") + lock
            + QStringLiteral("」を読み込めません。\r\nファイルのアクセス権を確認して下さい。"));
    ASSERT_TRUE(QFile::remove(lock));
    EXPECT_EQ(TreeOf(programFolder()), QStringList {QStringLiteral("RivolaDB")});

    // With every right back the same start works.
    EXPECT_EQ(StartUnprivileged(options(), config), QByteArray("true0"));
    EXPECT_EQ(test::FilesIn(localDatabase()).size(), 4);
    EXPECT_EQ(ReadIniText(ini, QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1")), localDatabase());
}

} // namespace
} // namespace rivola
