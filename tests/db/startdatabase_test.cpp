#include "db/ensuretables.h"
#include "db/inifile.h"
#include "db/location.h"
#include "db/pcregistry.h"
#include "db/startdatabase.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/drivekind.h"
#include "platform/os/pcname.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kConst = QStringLiteral("CONST");

const QString kDriveQuestion
    = QStringLiteral("プログラムが【データベースフォルダ】がある「ドライブ」を確認できないため処理できません。\r\n\r\n"
                     "《はい》　ローカルのドライブを利用してプログラムを強制的に実行します。\r\n"
                     "  起動後、[データベースフォルダの指定]で【データベースフォルダ】の再接続を行って下さい。\r\n\r\n"
                     "《キャンセル》　プログラムを終了します。\r\n"
                     "　サーバー機が起動しているか、共有フォルダにアクセスできる状態か、確認して下さい。");

// Every file and folder under a folder, relative to it, sorted.
QStringList TreeOf(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Stages a share of another computer and a second volume (another drive letter).
class StagedDrives : public DriveKinds {
public:
    QString networkFolder; // folders under it lie on a share
    QString otherVolume; // folders under it lie on a volume of their own

    DriveKind kindOf(const QString& folder) const override
    {
        if (!networkFolder.isEmpty() && folder.startsWith(networkFolder))
            return DriveKind::Network;
        return DriveKinds::kindOf(folder);
    }
    QString volumeOf(const QString& folder) const override
    {
        if (!otherVolume.isEmpty() && folder.startsWith(otherVolume))
            return otherVolume;
        return QStringLiteral("/");
    }
};

class StartDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        SetIsClient(false);
        SetDatabaseFolder(QString());
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        DriveKinds::install(&m_drives);
    }
    void TearDown() override { DriveKinds::install(nullptr); }

    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString programFolder() const { return root() + QStringLiteral("Kestrum/Rivola/"); }
    QString localDatabase() const { return programFolder() + QStringLiteral("RivolaDB/"); }
    QString shareFolder() const { return root() + QStringLiteral("share/RivolaDB/"); }

    StartOptions options()
    {
        StartOptions start;
        start.programFolder = programFolder();
        start.wait = [this](int milliseconds) {
            EXPECT_EQ(milliseconds, 3000);
            ++m_waits;
            if (m_onWait)
                m_onWait(m_waits);
        };
        return start;
    }
    void chooseFolder(const QString& folder) const
    {
        ASSERT_TRUE(WriteIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
            QStringLiteral("DBISAMDatabase1"), folder));
    }
    static QString appValue(const char* name)
    {
        return Settings(AppKey()).readText(kConst, QString::fromLatin1(name), QStringLiteral("<missing>"));
    }
    static QString csKubun()
    {
        return Settings(VersionKey()).readText(kConst, QStringLiteral("CSKubun"), QStringLiteral("<missing>"));
    }

    // A database folder on a share that already holds the tables, with PC rows (code, client).
    void makeShare(const std::vector<std::pair<int, bool>>& pcs)
    {
        ASSERT_TRUE(QDir().mkpath(shareFolder()));
        EnsureTables(shareFolder());
        Database database(shareFolder());
        Table table(database, TableName::CSConM());
        table.open();
        for (const auto& [code, client] : pcs) {
            table.append();
            table.setInteger(QStringLiteral("VER"), 0);
            table.setInteger(QStringLiteral("CODE"), code);
            table.setString(QStringLiteral("PCNAME"), QStringLiteral("PC%1").arg(code));
            table.setBoolean(QStringLiteral("CS_KUBUN"), client);
            table.post();
        }
        m_drives.networkFolder = root() + QStringLiteral("share/");
        chooseFolder(shareFolder());
    }
    bool rowIsClient(int code) const
    {
        Database database(shareFolder());
        Table table(database, TableName::CSConM());
        table.open();
        EXPECT_TRUE(table.findKey({0, code}));
        return table.asBoolean(QStringLiteral("CS_KUBUN"));
    }

    QTemporaryDir m_dir;
    StagedDrives m_drives;
    int m_waits = 0;
    std::function<void(int)> m_onWait;
};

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
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("プログラムが【Kestrum】フォルダ内にないため処理できません。"));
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

TEST_F(StartDatabaseTest, ANetworkPathMakesThisPcAClient)
{
    // Two separators and a name: the form of a path to another computer's share.
    makeShare({{5, false}});
    const QString networkPath = QLatin1Char('/') + shareFolder();
    chooseFolder(networkPath);
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_TRUE(IsClient());
    EXPECT_EQ(DatabaseFolder(), networkPath);
    EXPECT_EQ(csKubun(), QStringLiteral("0"));
    EXPECT_FALSE(QFileInfo::exists(localDatabase()));
}

TEST_F(StartDatabaseTest, AClientThatFindsAServerBuildsNothing)
{
    makeShare({{5, false}, {7, true}});
    QFile::remove(shareFolder() + QStringLiteral("Opcfg.dat"));
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("0"));
    EXPECT_TRUE(asker.shown().empty());
    // A client never creates tables or takes the lock.
    EXPECT_EQ(test::FilesIn(shareFolder()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")}));
    EXPECT_FALSE(QFileInfo::exists(localDatabase()));
}

TEST_F(StartDatabaseTest, AClientWithoutServerIsAskedAndYesEndsTheProgram)
{
    makeShare({{7, true}});
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Yes);
    EXPECT_FALSE(StartDatabase(options()));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesNo);
    const QStringList lines = asker.shown()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("同一バージョンのサーバー機が見つかりません。"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("【はい】でプログラムは終了します。（推奨）"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5],
        QStringLiteral("【いいえ】このパソコンにサーバー機能を付与します。ネットワークドライブにデータベースを移動して"
                       "いる場合はこちらを選択して下さい。"));
    EXPECT_EQ(csKubun(), QStringLiteral("0"));
    EXPECT_FALSE(QFileInfo::exists(shareFolder() + QStringLiteral("DBCreate.ini")));
}

TEST_F(StartDatabaseTest, AClientWithoutServerAnsweringNoBecomesTheServer)
{
    const int code = InstallationCode();
    makeShare({{code, true}, {7, true}});
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::No);
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(asker.shown().size(), 1u);
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    EXPECT_FALSE(rowIsClient(code));
    EXPECT_TRUE(rowIsClient(7));
    EXPECT_FALSE(QFileInfo::exists(shareFolder() + QStringLiteral("DBCreate.ini")));
}

TEST_F(StartDatabaseTest, APcMadeTheServerEarlierStaysTheServerOnAShare)
{
    const int code = InstallationCode();
    makeShare({{code, false}});
    QFile::remove(shareFolder() + QStringLiteral("Opcfg.dat"));
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    // As the server it upgrades the tables.
    EXPECT_TRUE(QFileInfo::exists(shareFolder() + QStringLiteral("Opcfg.dat")));
}

TEST_F(StartDatabaseTest, AnUnavailableDriveAsksAndYesUsesTheLocalFolderForThisRun)
{
    const QString gone = root() + QStringLiteral("gone/RivolaDB/");
    for (const AskAnswer answer : {AskAnswer::Cancel, AskAnswer::Yes}) {
        chooseFolder(gone);
        test::ScriptedAsker asker;
        asker.answer(answer);
        EXPECT_EQ(StartDatabase(options()), answer == AskAnswer::Yes);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesCancel);
        EXPECT_EQ(asker.shown()[0].text, kDriveQuestion);
        EXPECT_EQ(QFileInfo::exists(localDatabase() + QStringLiteral("SinseiT13.dat")), answer == AskAnswer::Yes);
        EXPECT_EQ(ReadIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
                      QStringLiteral("DBISAMDatabase1")),
            gone);
    }
    EXPECT_EQ(DatabaseFolder(), localDatabase());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("gone")));
}

// A chosen folder that is not a reachable database is an unavailable drive: the question comes,
// nothing is created anywhere, "DBPath.ini" stays, and the PC's role is not recorded.
TEST_F(StartDatabaseTest, AChosenFolderThatIsNoReachableDatabaseIsAnUnavailableDrive)
{
    const QString current = root() + QStringLiteral("current/");
    const QString emptyFolder = root() + QStringLiteral("mnt/empty/RivolaDB/");
    struct Case {
        const char* what;
        QString folder;
    } const cases[] = {
        {"missing folder on an existing parent", root() + QStringLiteral("mnt/share/RivolaDB/")},
        {"folder without the case table", emptyFolder},
        {"Windows path", QStringLiteral("C:\\Program Files\\Kestrum\\Rivola\\RivolaDB\\")},
        {"relative path", QStringLiteral("RivolaDB/")},
        {"unreachable network path", QStringLiteral("//server/share/RivolaDB/")},
    };
    const QString before = QDir::currentPath();
    // One start; a failed assertion ends only this case.
    const auto start = [&](const Case& c, AskAnswer answer) {
        SCOPED_TRACE(std::string(c.what) + (answer == AskAnswer::Yes ? " / Yes" : " / Cancel"));
        test::ResetDbSettings();
        QDir(localDatabase()).removeRecursively();
        QDir(root() + QStringLiteral("mnt")).removeRecursively();
        QDir(current).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(current));
        ASSERT_TRUE(QDir::setCurrent(current));
        ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("mnt/share")));
        // The empty folder holds the other tables, only the case table is missing.
        test::WriteFile(emptyFolder + QStringLiteral("CSConM.dat"), QByteArray());
        chooseFolder(c.folder);
        const QByteArray ini = Contents(programFolder() + QStringLiteral("DBPath.ini"));
        const QStringList mountsBefore = TreeOf(root() + QStringLiteral("mnt"));

        test::ScriptedAsker asker;
        asker.answer(answer);
        EXPECT_EQ(StartDatabase(options()), answer == AskAnswer::Yes);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesCancel);
        EXPECT_EQ(asker.shown()[0].text, kDriveQuestion);

        EXPECT_EQ(TreeOf(root() + QStringLiteral("mnt")), mountsBefore);
        EXPECT_EQ(TreeOf(current), QStringList());
        EXPECT_EQ(Contents(programFolder() + QStringLiteral("DBPath.ini")), ini);
        EXPECT_EQ(csKubun(), QStringLiteral("<missing>"));
        EXPECT_FALSE(IsClient());
        if (answer == AskAnswer::Yes) {
            EXPECT_EQ(DatabaseFolder(), localDatabase());
            EXPECT_EQ(test::FilesIn(localDatabase()).size(), 4);
        } else {
            EXPECT_EQ(TreeOf(programFolder()), QStringList {QStringLiteral("DBPath.ini")});
        }
    };
    for (const Case& c : cases) {
        for (const AskAnswer answer : {AskAnswer::Cancel, AskAnswer::Yes})
            start(c, answer);
    }
    ASSERT_TRUE(QDir::setCurrent(before));

    // The program's own database folder is made when missing, whatever "DBPath.ini" says of it.
    test::ResetDbSettings();
    QDir(localDatabase()).removeRecursively();
    chooseFolder(localDatabase());
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(test::FilesIn(localDatabase()).size(), 4);
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
}

// The run after a repair that moved the case table's damaged file away re-creates it in the
// chosen folder; a chosen folder that is gone is still an unavailable drive then.
TEST_F(StartDatabaseTest, AfterARepairTheChosenFolderNeedsOnlyToExist)
{
    const int code = InstallationCode();
    makeShare({{code, false}});
    QFile::remove(shareFolder() + QStringLiteral("SinseiT13.dat"));
    StartOptions start = options();
    start.afterRepair = true;
    {
        test::ScriptedAsker asker;
        ASSERT_TRUE(StartDatabase(start));
        EXPECT_TRUE(asker.shown().empty());
        EXPECT_FALSE(IsClient());
        EXPECT_EQ(DatabaseFolder(), shareFolder());
        EXPECT_TRUE(QFileInfo::exists(shareFolder() + QStringLiteral("SinseiT13.dat")));
    }

    const QString gone = root() + QStringLiteral("share/gone/RivolaDB/");
    chooseFolder(gone);
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Cancel);
    EXPECT_FALSE(StartDatabase(start));
    EXPECT_EQ(asker.texts(), std::vector<QString> {kDriveQuestion});
    EXPECT_FALSE(QFileInfo::exists(gone));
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

TEST_F(StartDatabaseTest, AStaleLockOfThisPcIsRemovedWithoutWaiting)
{
    test::WriteFile(localDatabase() + QStringLiteral("DBCreate.ini"),
        (QStringLiteral("[CONST]\r\nDBCreate=") + PcName() + QStringLiteral("\r\n")).toUtf8());
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 0);
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(localDatabase() + QStringLiteral("DBCreate.ini")));
    EXPECT_TRUE(QFileInfo::exists(localDatabase() + QStringLiteral("SinseiT13.dat")));
}

TEST_F(StartDatabaseTest, ALockOfAnotherPcIsWaitedForTwentyOneTimesThenTheProgramEnds)
{
    const QString lock = localDatabase() + QStringLiteral("DBCreate.ini");
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    test::ScriptedAsker asker;
    EXPECT_FALSE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 21);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::Ok);
    EXPECT_EQ(asker.shown()[0].text,
        QStringLiteral("他のパソコンがRivolaソフトのデータベース環境設定構築を実行中です。\r\n"
                       "しばらくしてからプログラムの再起動を行って下さい。\r\n\r\n"
                       "他のパソコンが起動していない場合には、\r\n"
                       "Kestrum共有フォルダ内の【DBCreate.ini】を削除して下さい。"));
    // The other PC's lock stays, and nothing was built.
    EXPECT_EQ(ReadIniText(lock, kConst, QStringLiteral("DBCreate")), QStringLiteral("OTHER-PC"));
    EXPECT_EQ(test::FilesIn(localDatabase()), QStringList {QStringLiteral("DBCreate.ini")});
}

TEST_F(StartDatabaseTest, ALockReleasedWhileWaitingLetsTheStartGoOn)
{
    const QString lock = localDatabase() + QStringLiteral("DBCreate.ini");
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    m_onWait = [&](int waits) {
        if (waits == 3)
            QFile::remove(lock);
    };
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 3);
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(test::FilesIn(localDatabase()).size(), 4);

    // On the 21st look a lock that has just gone counts as gone.
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    m_waits = 0;
    m_onWait = [&](int waits) {
        if (waits == 21)
            QFile::remove(lock);
    };
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 21);
    EXPECT_TRUE(asker.shown().empty());
}

TEST_F(StartDatabaseTest, TheLockIsTakenWhileTheTablesAreBuiltAndReleasedAlsoOnFailure)
{
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    test::WriteFile(localDatabase() + QStringLiteral("Opcfg.dat"), QByteArray(4096, '\x33'));
    try {
        StartDatabase(options());
        FAIL() << "a damaged table must be reported";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::DamagedTable);
        EXPECT_EQ(error.table, QStringLiteral("Opcfg"));
    }
    EXPECT_FALSE(QFileInfo::exists(localDatabase() + QStringLiteral("DBCreate.ini")));
    // "DBPath.ini" is written only after the tables are in order.
    EXPECT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("DBPath.ini")));

    // A left-over index file makes the creation fail; the lock goes all the same.
    QFile::remove(localDatabase() + QStringLiteral("Opcfg.dat"));
    test::WriteFile(localDatabase() + QStringLiteral("Opcfg.idx"), QByteArray());
    try {
        StartDatabase(options());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::TableExists);
    }
    EXPECT_FALSE(QFileInfo::exists(localDatabase() + QStringLiteral("DBCreate.ini")));
}

} // namespace
} // namespace rivola
