// rivola-calc's backup and restore, run as a program against a temporary database folder.
#include "db/casestore.h"
#include "db/databaseuse.h"
#include "db/ensuretables.h"
#include "db/restoreswitch.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace rivola {
namespace {

test::ProgramOutput runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

class RivolaCalcBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        database = path(QStringLiteral("RivolaDB/"));
        ASSERT_TRUE(QDir().mkpath(database));
        EnsureTables(database);
        for (int seq = 0; seq < 3; ++seq)
            SaveCase(database, test::VersionedAttributes(seq, seq + 1), test::VersionedHistory(4, seq + 1));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::vector<CaseListEntry> cases() const { return ListCases(database); }

    QString database;

private:
    QTemporaryDir m_dir;
};

// Each kind of backup made from the command line restores the cases from the command line.
TEST_F(RivolaCalcBackupTest, BackupsOfEachKindRestoreTheCases)
{
    const auto original = cases();
    const struct {
        const char* target;
        const char* restoreFrom;
    } kinds[] = {
        {"nightly", "nightly"},
        {"BAK_R261216.lzh", "BAK_R261216/BAK_R261216.LZH"},
        {"BAK_C.CAB", "BAK_C/BAK_C.CAB"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.target);
        const auto backup = runCalc(
            {QStringLiteral("--db"), database, QStringLiteral("--backup"), path(QString::fromLatin1(k.target))});
        ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
        EXPECT_EQ(backup.out, QStringLiteral("保存が完了しました。\n"));
        ASSERT_TRUE(QFileInfo(path(QString::fromLatin1(k.restoreFrom))).exists());

        DeleteCase(database, 1);
        ASSERT_NE(cases(), original);
        const auto restore = runCalc(
            {QStringLiteral("--db"), database, QStringLiteral("--restore"), path(QString::fromLatin1(k.restoreFrom))});
        ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
        EXPECT_EQ(restore.out, QStringLiteral("復元が完了しました。\n"));
        EXPECT_EQ(cases(), original);
    }
    // A backup folder that exists is never overwritten.
    const auto again
        = runCalc({QStringLiteral("--db"), database, QStringLiteral("--backup"), path(QStringLiteral("nightly"))});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.isEmpty());
    EXPECT_TRUE(again.err.contains(QStringLiteral("exists already"))) << again.err.toStdString();
}

// A restore while another program uses the database, and a backup that cannot be used, change
// nothing and end with status 1 and the job's message; unusable arguments end with status 2.
TEST_F(RivolaCalcBackupTest, RefusalsChangeNothing)
{
    ASSERT_EQ(
        runCalc({QStringLiteral("--db"), database, QStringLiteral("--backup"), path(QStringLiteral("B"))}).exitCode, 0);
    DeleteCase(database, 1);
    const auto changed = cases();
    const auto restoreFromB = [&] {
        return runCalc({QStringLiteral("--db"), database, QStringLiteral("--restore"), path(QStringLiteral("B"))});
    };
    {
        const int other = ::open(QFile::encodeName(DatabaseUseFile(database)).constData(), O_RDWR | O_CREAT, 0600);
        struct flock shared { };
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &shared), 0);
        const auto refused = restoreFromB();
        ::close(other);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("他のパソコンがﾃﾞｰﾀﾍﾞｰｽを使用中のため、復元できません。")))
            << refused.err.toStdString();
        EXPECT_EQ(cases(), changed);
    }
    QFile::remove(path(QStringLiteral("B/SinseiT32.dat")));
    const auto missing = restoreFromB();
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに SinseiT32.dat がないため、復元できません。")))
        << missing.err.toStdString();
    EXPECT_EQ(cases(), changed);

    for (const QStringList& arguments : {
             QStringList {QStringLiteral("--backup"), path(QStringLiteral("X"))},
             QStringList {QStringLiteral("--db"), database, QStringLiteral("--restore")},
             QStringList {QStringLiteral("--db"), database, QStringLiteral("--backup"), path(QStringLiteral("X")),
                 QStringLiteral("--restore"), path(QStringLiteral("B"))},
         }) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const auto bad = runCalc(arguments);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.out.isEmpty());
    }
    EXPECT_EQ(cases(), changed);
}

// A restore cut off during its switch is finished by the next command that uses the database.
TEST_F(RivolaCalcBackupTest, TheNextCommandFinishesARestoreCutOffDuringItsSwitch)
{
    const QString staging = RestoreStagingFolder(database);
    ASSERT_TRUE(QDir().mkpath(staging));
    for (const QString& name : {QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")})
        ASSERT_TRUE(QFile::copy(database + name, staging + name));
    DeleteCase(staging, 1);
    const auto restored = ListCases(staging);
    ASSERT_TRUE(RecordRestoreSwitch(database, {QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")}));
    // Cut off once the case table was in place, before the history table.
    ASSERT_TRUE(QFile::remove(database + QStringLiteral("SinseiT13.dat")));
    ASSERT_TRUE(QFile::rename(staging + QStringLiteral("SinseiT13.dat"), database + QStringLiteral("SinseiT13.dat")));

    const auto list = runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.err, QStringLiteral("rivola-calc: 前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を完了しました。\n"));
    EXPECT_EQ(cases(), restored);
    // Each case whole: its history rows carry the version of its case row.
    for (const CaseListEntry& entry : cases()) {
        const auto stored = LoadCase(database, entry.SEQ);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->history, test::VersionedHistory(4, stored->attributes.START_KARI));
    }
    EXPECT_FALSE(QFileInfo::exists(staging));
}

} // namespace
} // namespace rivola
