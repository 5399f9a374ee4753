// The start-up of the database: the lock that keeps two PCs from building the tables at once.
#include "tests/db/startdatabasetest.h"

#include "platform/dbengine/engineerror.h"
#include "platform/os/pcname.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::startdatabase;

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

// The first start on an empty database builds it; on a server nothing is made on this PC's disk
// and "DBPath.ini" keeps the address. Every PC of a server database is a stand-alone PC.
TEST_P(StartDatabaseStoreTest, TheFirstStartBuildsTheFourTablesAndOneSettingsRow)
{
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(m_waits, 0);
    EXPECT_EQ(DatabaseFolder(), database());
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(csKubun(), QStringLiteral("1"));
    EXPECT_EQ(TablesIn(database()),
        (QStringList {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"),
            QStringLiteral("SinseiT32")}));
    {
        Database opened(database());
        Table opcfg(opened, TableName::Opcfg());
        opcfg.open();
        EXPECT_EQ(opcfg.recordCount(), 1);
    }
    EXPECT_EQ(ReadIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
                  QStringLiteral("DBISAMDatabase1")),
        database());
    EXPECT_EQ(QFileInfo::exists(localDatabase()), !onServer()) << "a server start made a folder";

    // The next start finds it all in place.
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(TablesIn(database()).size(), 4);
}

TEST_P(StartDatabaseStoreTest, ALockOfAnotherPcIsWaitedForTwentyOneTimesThenTheProgramEnds)
{
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    lockAsAnotherPc();
    test::ScriptedAsker asker;
    EXPECT_FALSE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 21);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::Ok);
    const QString common = QStringLiteral("他のパソコンがRivolaソフトのデータベース環境設定構築を実行中です。\r\n"
                                          "しばらくしてからプログラムの再起動を行って下さい。\r\n\r\n"
                                          "他のパソコンが起動していない場合には、\r\n");
    EXPECT_EQ(asker.shown()[0].text,
        onServer() ? common + QStringLiteral("データベースサーバーを再起動して下さい。\r\n") + m_address
                   : common + QStringLiteral("データベースフォルダ内の【DBCreate.ini】を削除して下さい。\r\n")
                + QDir::toNativeSeparators(localDatabase()));
    // The other PC's lock stays, and nothing was built.
    EXPECT_TRUE(anotherPcLocks());
    EXPECT_EQ(TablesIn(database()), onServer() ? QStringList() : QStringList {QStringLiteral("DBCreate.ini")});
}

TEST_P(StartDatabaseStoreTest, ALockReleasedWhileWaitingLetsTheStartGoOn)
{
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    lockAsAnotherPc();
    m_onWait = [&](int waits) {
        if (waits == 3)
            unlockAsAnotherPc();
    };
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(m_waits, 3);
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(TablesIn(database()).size(), 4);
    // The start gave its own lock back: another PC may build now.
    lockAsAnotherPc();

    // On the 21st look a lock that has just gone counts as gone.
    m_waits = 0;
    m_onWait = [&](int waits) {
        if (waits == 21)
            unlockAsAnotherPc();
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
