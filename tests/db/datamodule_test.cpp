/*
 * Tests the database start-up run by DataModuleCreate: where it takes the database folder from
 * (DBPath.ini and the app settings), whether this PC becomes server or client, building the tables
 * under a DBCreate.ini lock, and the messages it shows. Each test starts from a fresh installation
 * in a temporary Kestrum/Rivola program folder, with the settings, the client flag and the
 * database folder reset in SetUp. A StagedDrives object stands in for the drive checks, so a
 * folder can be made to lie on a share or on another volume. A counting callback replaces the wait
 * between looks at another PC's lock, and a ScriptedAsker records each message and gives the
 * scripted answer.
 */
#include "db/datamodule.h"
#include "db/ensuretables.h"
#include "db/inifile.h"
#include "db/location.h"
#include "db/pcregistry.h"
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Section under which the settings values and the lock's owner are read.
const QString kConst = QStringLiteral("CONST");

// Stages a share of another computer and a second volume (another drive letter).
class StagedDrives : public DriveKinds {
public:
    QString networkFolder; // folders under it lie on a share
    QString otherVolume; // folders under it lie on a volume of their own

    // A prefix match on the staged share root; with no share staged, every folder gets the
    // ordinary answer.
    DriveKind kindOf(const QString& folder) const override
    {
        if (!networkFolder.isEmpty() && folder.startsWith(networkFolder))
            return DriveKind::Network;
        return DriveKinds::kindOf(folder);
    }
    // Every folder not under the staged second volume is reported on "/", so all temporary folders
    // count as one volume with the program.
    QString volumeOf(const QString& folder) const override
    {
        if (!otherVolume.isEmpty() && folder.startsWith(otherVolume))
            return otherVolume;
        return QStringLiteral("/");
    }
};

class DataModuleTest : public ::testing::Test {
protected:
    // The settings, the client flag and the database folder are global, so each is cleared here or
    // one test's start would leak into the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        SetIsClient(false);
        SetDatabaseFolder(QString());
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        // From here on, every drive question the start asks is answered by m_drives.
        DriveKinds::install(&m_drives);
    }
    // Withdrawn here so the installed pointer does not outlive m_drives, which the fixture
    // destroys after TearDown.
    void TearDown() override { DriveKinds::install(nullptr); }

    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    // The program must lie inside a folder named Kestrum, or the start refuses to run (see
    // AProgramOutsideAKestrumFolderStopsWithoutMakingAnything).
    QString programFolder() const { return root() + QStringLiteral("Kestrum/Rivola/"); }
    QString localDatabase() const { return programFolder() + QStringLiteral("RivolaDB/"); }
    QString shareFolder() const { return root() + QStringLiteral("share/RivolaDB/"); }

    StartOptions options()
    {
        StartOptions start;
        start.programFolder = programFolder();
        // Every wait must ask for 3000 ms; m_onWait gets the running count, so a test can act on,
        // say, the third wait, for example by removing the lock.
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
        // The folder the start reads as this PC's database choice.
        ASSERT_TRUE(WriteIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
            QStringLiteral("DBISAMDatabase1"), folder));
    }
    static QString appValue(const char* name)
    {
        // "<missing>" marks a value that was never written, which tests check for explicitly.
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
        // Marking the share root as a network drive is what makes the start treat this PC as a
        // client of the share.
        m_drives.networkFolder = root() + QStringLiteral("share/");
        chooseFolder(shareFolder());
    }
    bool rowIsClient(int code) const
    {
        Database database(shareFolder());
        Table table(database, TableName::CSConM());
        table.open();
        // The row key is VER 0 and the PC's code, as makeShare writes it.
        EXPECT_TRUE(table.findKey({0, code}));
        return table.asBoolean(QStringLiteral("CS_KUBUN"));
    }

    QTemporaryDir m_dir;
    StagedDrives m_drives;
    int m_waits = 0;
    std::function<void(int)> m_onWait;
};

TEST_F(DataModuleTest, TheFirstStartOfAFreshInstallationBuildsTheDatabase)
{
    test::ScriptedAsker asker;
    ASSERT_TRUE(DataModuleCreate(options()));

    // A fresh installation sets DBPath to the RivolaDB folder inside the program folder and
    // DefaultDir to the Kestrum folder; CSKubun "1" records this PC as the server.
    EXPECT_EQ(appValue("DBPath"), localDatabase());
    EXPECT_EQ(appValue("DefaultDir"), root() + QStringLiteral("Kestrum/"));
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    EXPECT_EQ(test::FilesIn(localDatabase()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
    // Only DBPath.ini and the database remain in the program folder: no DBCreate.ini lock is left
    // behind.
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
        // The settings file is read directly, so every key written counts, not just the ones the
        // code asks for.
        QSettings file(Settings(key).location(), QSettings::IniFormat);
        QStringList values = file.allKeys();
        values.sort();
        return values;
    };
    EXPECT_EQ(valuesIn(AppKey()), (QStringList {QStringLiteral("CONST/DBPath"), QStringLiteral("CONST/DefaultDir")}));
    EXPECT_EQ(valuesIn(VersionKey()), QStringList {QStringLiteral("CONST/CSKubun")});
}

TEST_F(DataModuleTest, AProgramOutsideAKestrumFolderStopsWithoutMakingAnything)
{
    test::ScriptedAsker asker;
    StartOptions start = options();
    // A program folder under Apps instead of Kestrum.
    start.programFolder = root() + QStringLiteral("Apps/Rivola/");
    ASSERT_TRUE(QDir().mkpath(start.programFolder));
    EXPECT_FALSE(DataModuleCreate(start));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::Ok);
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("プログラムが【Kestrum】フォルダ内にないため処理できません。"));
    // The refusal happens before anything is written: the folder stays empty.
    EXPECT_EQ(
        QDir(start.programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(DataModuleTest, TheRegistryPathsAreKeptInOrder)
{
    struct Case {
        // A null string means the value is not written at all before the start.
        QString dbPath; // before
        QString defaultDir; // before
        QString expectedDbPath;
        QString expectedDefaultDir;
    };
    const QString kestrum = root() + QStringLiteral("Kestrum/");
    m_drives.otherVolume = QStringLiteral("/otherdrive/");
    // Each DBPath that is empty, on a share, or not a RivolaDB folder is reset to the local
    // database, and DefaultDir is then set to the Kestrum folder.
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
        // Each case starts from clean settings, so values from the previous case cannot carry
        // over.
        test::ResetDbSettings();
        {
            Settings settings(AppKey());
            if (!c.dbPath.isNull())
                settings.writeText(kConst, QStringLiteral("DBPath"), c.dbPath);
            if (!c.defaultDir.isNull())
                settings.writeText(kConst, QStringLiteral("DefaultDir"), c.defaultDir);
        }
        ASSERT_TRUE(DataModuleCreate(options())) << c.dbPath.toStdString();
        EXPECT_EQ(appValue("DBPath"), c.expectedDbPath) << c.dbPath.toStdString();
        EXPECT_EQ(appValue("DefaultDir"), c.expectedDefaultDir) << c.dbPath.toStdString();
    }

    // A program folder without "/Rivola" leaves DefaultDir empty.
    test::ResetDbSettings();
    StartOptions start = options();
    // Without "/Rivola" in the program folder, DefaultDir is never written, while DBPath still
    // points to RivolaDB inside whatever folder the program is in.
    start.programFolder = root() + QStringLiteral("Kestrum/Tools/");
    ASSERT_TRUE(QDir().mkpath(start.programFolder));
    ASSERT_TRUE(DataModuleCreate(start));
    EXPECT_EQ(appValue("DefaultDir"), QStringLiteral("<missing>"));
    EXPECT_EQ(appValue("DBPath"), start.programFolder + QStringLiteral("RivolaDB/"));
}

TEST_F(DataModuleTest, ANetworkPathMakesThisPcAClient)
{
    test::ScriptedAsker asker;
    // A path of the form //server is taken as a network path without asking StagedDrives about it.
    chooseFolder(QStringLiteral("//server/share/RivolaDB/"));
    try {
        // The client flag is set before the PC registry is read, so the failure to reach CSConM
        // arrives as an EngineError after IsClient is already true.
        DataModuleCreate(options());
        FAIL() << "the share cannot be reached here";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
        EXPECT_EQ(error.table, QStringLiteral("CSConM"));
    }
    EXPECT_TRUE(IsClient());
    EXPECT_EQ(DatabaseFolder(), QStringLiteral("//server/share/RivolaDB/"));
    // "CSKubun" is written only once the registry of PCs has been read.
    EXPECT_EQ(csKubun(), QStringLiteral("<missing>"));
    EXPECT_FALSE(QFileInfo::exists(localDatabase()));
}

TEST_F(DataModuleTest, AClientThatFindsAServerBuildsNothing)
{
    // PC 5 is a server and PC 7 a client; Opcfg.dat is removed to show that a client does not
    // recreate missing tables.
    makeShare({{5, false}, {7, true}});
    QFile::remove(shareFolder() + QStringLiteral("Opcfg.dat"));
    test::ScriptedAsker asker;
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_TRUE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("0"));
    EXPECT_TRUE(asker.shown().empty());
    // A client never creates tables or takes the lock.
    EXPECT_EQ(test::FilesIn(shareFolder()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")}));
    EXPECT_FALSE(QFileInfo::exists(localDatabase()));
}

TEST_F(DataModuleTest, AClientWithoutServerIsAskedAndYesEndsTheProgram)
{
    // The share holds only a client row, so no server is found and the user is asked.
    makeShare({{7, true}});
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Yes);
    EXPECT_FALSE(DataModuleCreate(options()));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesNo);
    const QStringList lines = asker.shown()[0].text.split(QStringLiteral("\r\n"));
    // The second line is not checked; lines three and five hold the text of the two buttons.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("同一バージョンのサーバー機が見つかりません。"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("【はい】でプログラムは終了します。（推奨）"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5],
        QStringLiteral("【いいえ】このパソコンにサーバー機能を付与します。ネットワークドライブにデータベースを移動して"
                       "いる場合はこちらを選択して下さい。"));
    EXPECT_EQ(csKubun(), QStringLiteral("0"));
    // A client that ends here never takes the lock on the share.
    EXPECT_FALSE(QFileInfo::exists(shareFolder() + QStringLiteral("DBCreate.ini")));
}

TEST_F(DataModuleTest, AClientWithoutServerAnsweringNoBecomesTheServer)
{
    // The code under which this PC's own row is registered; its row starts out as a client.
    const int code = InstallationCode();
    makeShare({{code, true}, {7, true}});
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::No);
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_EQ(asker.shown().size(), 1u);
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    // Answering No changes only this PC's row to a server row; PC 7's row keeps its client flag.
    EXPECT_FALSE(rowIsClient(code));
    EXPECT_TRUE(rowIsClient(7));
    EXPECT_FALSE(QFileInfo::exists(shareFolder() + QStringLiteral("DBCreate.ini")));
}

TEST_F(DataModuleTest, APcMadeTheServerEarlierStaysTheServerOnAShare)
{
    const int code = InstallationCode();
    // This PC's own row already marks it as a server, so no question is asked, and as the server
    // it rebuilds the removed Opcfg.dat.
    makeShare({{code, false}});
    QFile::remove(shareFolder() + QStringLiteral("Opcfg.dat"));
    test::ScriptedAsker asker;
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    // As the server it upgrades the tables.
    EXPECT_TRUE(QFileInfo::exists(shareFolder() + QStringLiteral("Opcfg.dat")));
}

TEST_F(DataModuleTest, AnUnavailableDriveAsksAndYesUsesTheLocalFolderForThisRun)
{
    const QString gone = root() + QStringLiteral("gone/RivolaDB/");
    // Cancel runs first, while the local database does not exist yet, so the Yes run is the only
    // one that can have built it.
    for (const AskAnswer answer : {AskAnswer::Cancel, AskAnswer::Yes}) {
        chooseFolder(gone);
        test::ScriptedAsker asker;
        asker.answer(answer);
        EXPECT_EQ(DataModuleCreate(options()), answer == AskAnswer::Yes);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesCancel);
        EXPECT_EQ(asker.shown()[0].text,
            QStringLiteral(
                "プログラムが【データベースフォルダ】がある「ドライブ」を確認できないため処理できません。\r\n\r\n"
                "《はい》　ローカルのドライブを利用してプログラムを強制的に実行します。\r\n"
                "  起動後、[データベースフォルダの指定]で【データベースフォルダ】の再接続を行って下さい。\r\n\r\n"
                "《キャンセル》　プログラムを終了します。\r\n"
                "　サーバー機が起動しているか、共有フォルダにアクセスできる状態か、確認して下さい。"));
        EXPECT_EQ(QFileInfo::exists(localDatabase() + QStringLiteral("SinseiT13.dat")), answer == AskAnswer::Yes);
        // Using the local folder applies to this run only: DBPath.ini still names the missing
        // folder.
        EXPECT_EQ(ReadIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
                      QStringLiteral("DBISAMDatabase1")),
            gone);
    }
    EXPECT_EQ(DatabaseFolder(), localDatabase());
    // The missing folder is never created by the start.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("gone")));
}

TEST_F(DataModuleTest, AStaleLockOfThisPcIsRemovedWithoutWaiting)
{
    // A lock naming this PC is left over from its own earlier run, so it is removed at once.
    test::WriteFile(localDatabase() + QStringLiteral("DBCreate.ini"),
        (QStringLiteral("[CONST]\r\nDBCreate=") + PcName() + QStringLiteral("\r\n")).toUtf8());
    test::ScriptedAsker asker;
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_EQ(m_waits, 0);
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(localDatabase() + QStringLiteral("DBCreate.ini")));
    EXPECT_TRUE(QFileInfo::exists(localDatabase() + QStringLiteral("SinseiT13.dat")));
}

TEST_F(DataModuleTest, ALockOfAnotherPcIsWaitedForTwentyOneTimesThenTheProgramEnds)
{
    const QString lock = localDatabase() + QStringLiteral("DBCreate.ini");
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    test::ScriptedAsker asker;
    EXPECT_FALSE(DataModuleCreate(options()));
    // There are 21 waits in all, each followed by a look at the lock, and after the last look the
    // start gives up with a warning.
    EXPECT_EQ(m_waits, 21);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::Ok);
    EXPECT_EQ(asker.shown()[0].text,
        QStringLiteral("他のパソコンがTessaroソフトのデータベース環境設定構築を実行中です。\r\n"
                       "しばらくしてからプログラムの再起動を行って下さい。\r\n\r\n"
                       "他のパソコンが起動していない場合には、\r\n"
                       "Tessaro共有フォルダ内の【DBCreate.ini】を削除して下さい。"));
    // The other PC's lock stays, and nothing was built.
    EXPECT_EQ(ReadIniText(lock, kConst, QStringLiteral("DBCreate")), QStringLiteral("OTHER-PC"));
    // The start neither touches the other PC's lock nor builds anything beside it.
    EXPECT_EQ(test::FilesIn(localDatabase()), QStringList {QStringLiteral("DBCreate.ini")});
}

TEST_F(DataModuleTest, ALockReleasedWhileWaitingLetsTheStartGoOn)
{
    const QString lock = localDatabase() + QStringLiteral("DBCreate.ini");
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    m_onWait = [&](int waits) {
        if (waits == 3)
            QFile::remove(lock);
    };
    test::ScriptedAsker asker;
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_EQ(m_waits, 3);
    EXPECT_TRUE(asker.shown().empty());
    // After the lock goes, the four tables are built.
    EXPECT_EQ(test::FilesIn(localDatabase()).size(), 4);

    // On the 21st look a lock that has just gone counts as gone.
    test::WriteFile(lock, "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    m_waits = 0;
    // The removal during the 21st wait is seen by the look that follows it, so the start still
    // succeeds.
    m_onWait = [&](int waits) {
        if (waits == 21)
            QFile::remove(lock);
    };
    ASSERT_TRUE(DataModuleCreate(options()));
    EXPECT_EQ(m_waits, 21);
    EXPECT_TRUE(asker.shown().empty());
}

TEST_F(DataModuleTest, TheLockIsTakenWhileTheTablesAreBuiltAndReleasedAlsoOnFailure)
{
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    // A file of 4096 bytes that is not a table, so opening Opcfg fails as a damaged table.
    test::WriteFile(localDatabase() + QStringLiteral("Opcfg.dat"), QByteArray(4096, '\x33'));
    try {
        // The failure propagates as an exception out of DataModuleCreate instead of a false
        // result.
        DataModuleCreate(options());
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
    // An index file with no table beside it makes creating Opcfg fail as an existing table.
    test::WriteFile(localDatabase() + QStringLiteral("Opcfg.idx"), QByteArray());
    try {
        DataModuleCreate(options());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::TableExists);
    }
    EXPECT_FALSE(QFileInfo::exists(localDatabase() + QStringLiteral("DBCreate.ini")));
}

} // namespace
} // namespace rivola
