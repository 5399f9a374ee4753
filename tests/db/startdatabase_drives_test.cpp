// The start-up of the database: servers and clients, shares and unavailable drives.
#include "tests/db/startdatabasetest.h"

#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::startdatabase;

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

} // namespace
} // namespace rivola
