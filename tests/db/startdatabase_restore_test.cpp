// The start-up of the database and restores: a start waits while another PC restores, and
// finishes or undoes a restore that was cut off.
#include "tests/db/startdatabasetest.h"

#include "db/casestore.h"
#include "db/restoreswitch.h"
#include "platform/dbengine/databaselocation.h"
#include "tests/support/scriptedasker.h"
#include "util/folderwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace rivola {
namespace {

using namespace test::startdatabase;

// Another PC's program on the database's use lock: a lock of another open file on the folder's
// lock file, or another connection's session lock on the server.
class OtherProgram {
public:
    OtherProgram(const QString& database, bool alone)
    {
        if (DatabaseLocation::isServerAddress(database)) {
            m_session = std::make_unique<ServerSession>(database);
            m_locked = m_session->tryLock(
                ServerUseLockKey(), alone ? ServerSession::Mode::Exclusive : ServerSession::Mode::Shared);
            return;
        }
        m_fd = ::open(QFile::encodeName(DatabaseUseFile(database)).constData(), O_RDWR | O_CREAT, 0600);
        struct flock lock { };
        lock.l_type = alone ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        m_locked = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    ~OtherProgram() { end(); }
    bool locked() const { return m_locked; }
    void end()
    {
        m_session.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    std::unique_ptr<ServerSession> m_session;
    bool m_locked = false;
};

TEST_P(StartDatabaseStoreTest, AStartWaitsWhileAnotherPcRestoresAndThenHoldsTheDatabase)
{
    ASSERT_TRUE(QDir().mkpath(localDatabase()));
    EnsureTables(database());
    {
        OtherProgram restoring(database(), true);
        ASSERT_TRUE(restoring.locked());
        test::ScriptedAsker asker;
        EXPECT_FALSE(StartDatabase(options()));
        EXPECT_EQ(m_waits, 21);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(asker.shown()[0].text,
            QStringLiteral("他のパソコンがﾃﾞｰﾀﾍﾞｰｽの復元を実行中です。\r\n"
                           "しばらくしてからプログラムの再起動を行って下さい。"));

        // The restore ends while the start waits: the start goes on.
        m_waits = 0;
        m_onWait = [&](int waits) {
            if (waits == 2)
                restoring.end();
        };
        EXPECT_TRUE(StartDatabase(options()));
        EXPECT_EQ(m_waits, 2);
        EXPECT_EQ(asker.shown().size(), 1u);
    }
    // The started program now holds the database: a restore elsewhere cannot have it alone.
    OtherProgram restore(database(), true);
    EXPECT_FALSE(restore.locked());
    OtherProgram another(database(), false);
    EXPECT_TRUE(another.locked()) << "other programs share the database";
}

// A restore of this program holds the database alone while no other program uses it, and gives
// it back to the run's shared hold when done; while it holds it, no other program may start.
TEST_P(StartDatabaseStoreTest, ThisProgramsRestoreHoldsTheDatabaseAloneAndSharesItAgain)
{
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    {
        OtherProgram another(database(), false);
        ASSERT_TRUE(another.locked());
        DatabaseAlone alone(database());
        EXPECT_EQ(alone.state(), DatabaseUse::InUse) << "another program uses the database";
    }
    {
        DatabaseAlone alone(database());
        ASSERT_EQ(alone.state(), DatabaseUse::Held);
        OtherProgram starting(database(), false);
        EXPECT_FALSE(starting.locked()) << "a program started during the restore";
    }
    OtherProgram restore(database(), true);
    EXPECT_FALSE(restore.locked()) << "the run's shared hold went with the restore";
    OtherProgram starting(database(), false);
    EXPECT_TRUE(starting.locked());
    starting.end();
    restore.end();
    ReleaseDatabase(database());
    {
        OtherProgram afterRelease(database(), true);
        EXPECT_TRUE(afterRelease.locked()) << "the hold stayed after ReleaseDatabase";
    }

    // Held alone first and shared while alone: giving the exclusive hold back keeps the shared one.
    ASSERT_EQ(HoldDatabaseAlone(database()), DatabaseUse::Held);
    ASSERT_EQ(HoldDatabaseShared(database()), DatabaseUse::Held);
    ShareDatabaseAgain(database());
    OtherProgram restoreAfter(database(), true);
    EXPECT_FALSE(restoreAfter.locked()) << "the shared hold went with the exclusive one";
    OtherProgram startingAfter(database(), false);
    EXPECT_TRUE(startingAfter.locked());
}

// A restore whose staged tables hold one case more than the database.
class InterruptedRestoreTest : public StartDatabaseTest {
protected:
    void stageRestore(bool recorded)
    {
        ASSERT_TRUE(QDir().mkpath(localDatabase()));
        EnsureTables(localDatabase());
        SaveCase(localDatabase(), test::VersionedAttributes(0, 1), test::VersionedHistory(3, 1));
        const QString staging = RestoreStagingFolder(localDatabase());
        ASSERT_TRUE(QDir().mkpath(staging));
        ASSERT_TRUE(CopyFolderFiles(localDatabase(), staging));
        QFile::remove(DatabaseUseFile(staging));
        SaveCase(staging, test::VersionedAttributes(1, 2), test::VersionedHistory(3, 2));
        if (recorded) {
            ASSERT_TRUE(RecordRestoreSwitch(localDatabase(), test::FilesIn(staging)));
            // Cut off after the first table was switched in.
            ASSERT_EQ(std::rename(QFile::encodeName(staging + QStringLiteral("SinseiT13.dat")).constData(),
                          QFile::encodeName(localDatabase() + QStringLiteral("SinseiT13.dat")).constData()),
                0);
        }
    }
};

TEST_F(InterruptedRestoreTest, AStartFinishesARestoreCutOffDuringItsSwitch)
{
    stageRestore(true);
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を完了しました。"));
    EXPECT_EQ(ListCases(localDatabase()).size(), 2u);
    const auto restored = LoadCase(localDatabase(), 1);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->history, test::VersionedHistory(3, 2)) << "the history came with its case";
    EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder(localDatabase())));
}

TEST_F(InterruptedRestoreTest, AStartUndoesARestoreCutOffBeforeItsSwitch)
{
    stageRestore(false);
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].text,
        QStringLiteral("前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を取り消しました。\r\nﾃﾞｰﾀﾍﾞｰｽは復元前の状態のままです。"));
    EXPECT_EQ(ListCases(localDatabase()).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder(localDatabase())));
}

} // namespace
} // namespace rivola
