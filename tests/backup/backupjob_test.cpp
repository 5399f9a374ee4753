// The backup job run directly, without the dialog.
#include "backup/archiverdll.h"
#include "backup/backupjob.h"
#include "backup/diskfree.h"
#include "db/restoreswitch.h"
#include "tests/backup/backupfixture.h"
#include "tests/support/pipeunblocker.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/smallvolume.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"
#include "util/folderwalk.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using test::ReadAll;
using test::TreeOf;
using test::WriteFile;

// Builds requests against the fixture's database and runs the job with prompts that record what
// they see. The members let a test tell a refusal made before any prompt or start from one made
// later.
class BackupJobTest : public test::BackupFixture {
protected:
    BackupRequest request(const QString& dir, const QString& folder, BackupKind kind = BackupKind::Folder)
    {
        BackupRequest r;
        r.directory = dir;
        r.folderName = folder;
        r.kind = kind;
        r.databaseFolder = m_db;
        r.today = test::kBackupToday;
        // The free-space callback records the path it was asked about and answers m_free, so a
        // test sets the space check exactly.
        r.diskFreeBytes = [this](const QString& asked) {
            m_freeAskedFor = asked;
            return m_free;
        };
        return r;
    }

    // Runs the job answering the overwrite question with yes.
    BackupResult run(const BackupRequest& r, bool overwrite = true)
    {
        JobPrompts prompts;
        // Every overwrite question is recorded and answered with the overwrite flag; false leads
        // to the Declined outcome.
        prompts.confirm = [this, overwrite](const QString& question) {
            m_questions << question;
            return overwrite;
        };
        // Counts how often the job reports that it has started, which separates refusals from
        // failures during the copy.
        prompts.started = [this] { ++m_starts; };
        return BackupJob(r).run(prompts);
    }

    // 2^40 bytes by default, so space never refuses unless a test lowers it.
    qint64 m_free = qint64(1) << 40;
    QString m_freeAskedFor;
    QStringList m_questions;
    int m_starts = 0;
};

TEST_F(BackupJobTest, InputChecksRefuseWithTheirMessageAndFieldAndChangeNothing)
{
    // The space needed is the size of the database files plus 2000000 bytes. With files of 300000
    // bytes, 2300000 is Ready (checked at the end) and 2299999 is refused (the one-byte-short
    // case), so both sides of the threshold are pinned.
    const qint64 needed = FolderFilesSize(m_db) + 2000000;
    // The cases include the database folder and the temporary folder named in other letter case,
    // and both are still refused.
    const struct {
        const char* name;
        QString dir;
        QString folder;
        qint64 free;
        const char* message;
        BackupField focus;
    } cases[] = {
        {"no directory", QString(), QStringLiteral("BAK"), needed, "ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘを入力して下さい。",
            BackupField::Directory},
        {"no folder name", m_backupDir, QString(), needed, "ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名を入力して下さい。",
            BackupField::FolderName},
        {"the database folder", path(QStringLiteral("Kestrum/Rivola")), QStringLiteral("rivoladb"), needed,
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、指定したﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ\r\n及びﾌｫﾙﾀﾞ名が重複します。\r\n何れかを変更して下さ"
            "い。",
            BackupField::FolderName},
        {"the temporary folder", m_backupDir, QStringLiteral("tes_Temp"), needed,
            "引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞにﾊﾞｯｸｱｯﾌﾟすることはできません。", BackupField::Directory},
        {"missing directory", path(QStringLiteral("nowhere")), QStringLiteral("BAK"), needed,
            "ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘが存在しません。", BackupField::Directory},
        {"one byte short", m_backupDir, QStringLiteral("BAK"), needed - 1, "ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。",
            BackupField::None},
    };
    // Each input goes through check() alone and through a full run(). Both must refuse with the
    // same warning, and the run must not start, create anything in the backup directory or store a
    // date.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_free = c.free;
        const BackupRequest r = request(c.dir, c.folder);
        const BackupResult checked = BackupJob(r).check();
        EXPECT_EQ(checked.outcome, BackupOutcome::Refused);
        EXPECT_EQ(checked.message, (JobMessage {AskKind::Warning, QString::fromUtf8(c.message), AskButtons::Ok}));
        EXPECT_EQ(checked.focus, c.focus);

        const BackupResult result = run(r);
        EXPECT_EQ(result.outcome, BackupOutcome::Refused);
        EXPECT_EQ(result.message, checked.message);
        EXPECT_EQ(m_starts, 0);
        EXPECT_EQ(QDir(m_backupDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
    }
    // Only the last path asked about is kept; the last case is the one byte short one, whose
    // directory is m_backupDir.
    EXPECT_EQ(m_freeAskedFor, m_backupDir) << "the free space of the typed directory is asked";
    m_free = needed;
    EXPECT_EQ(BackupJob(request(m_backupDir, QStringLiteral("BAK"))).check().outcome, BackupOutcome::Ready);
}

TEST_F(BackupJobTest, PlainBackupWithExactlyEnoughSpaceCopiesTheFolder)
{
    // The copy leaves out notes.NET and DBInUse.NET, so the expected tree drops both.
    WriteFile(m_db + QStringLiteral("notes.NET"), "net");
    m_free = FolderFilesSize(m_db) + 2000000;
    // The asker stays empty: the job reports only through its result and never asks the user
    // itself.
    test::ScriptedAsker asker;
    const BackupResult result = run(request(m_backupDir, QStringLiteral("BAK_R260601")));

    EXPECT_EQ(result.outcome, BackupOutcome::Done);
    EXPECT_EQ(
        result.message, (JobMessage {AskKind::Information, QStringLiteral("保存が完了しました。"), AskButtons::Yes}));
    EXPECT_TRUE(result.dateRecorded);
    EXPECT_EQ(m_starts, 1);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(asker.texts().empty()) << "the job shows nothing itself";
    auto expected = TreeOf(m_db);
    expected.erase(QStringLiteral("notes.NET"));
    expected.erase(QStringLiteral("DBInUse.NET"));
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("BAK_R260601")), expected);
    // DATE holds the request's date as year, month and day digits with no separators. BackDir and
    // BackFld hold the directory and the folder name as typed.
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("20260601"));
    EXPECT_EQ(backupSetting("BackDir"), m_backupDir);
    EXPECT_EQ(backupSetting("BackFld"), QStringLiteral("BAK_R260601"));
}

TEST_F(BackupJobTest, OverwritingMovesTheOldBackupToTheTemporaryFolder)
{
    // A backup named BAK already exists, and TES_TEMP already holds an older one.
    WriteFile(m_backupDir + QStringLiteral("BAK/old.txt"), "old backup");
    WriteFile(m_backupDir + QStringLiteral("TES_TEMP/older.txt"), "older backup");
    const auto before = TreeOf(m_backupDir);
    // Declined, or with nobody to ask, nothing changes.
    EXPECT_EQ(run(request(m_backupDir, QStringLiteral("BAK")), false).outcome, BackupOutcome::Declined);
    EXPECT_EQ(m_questions, QStringList {QStringLiteral("BAK ﾌｫﾙﾀﾞ は既に存在します。\r\n上書きしますか？")});
    // A run with empty prompts has no confirm handler to ask, and it is declined just like a no
    // answer.
    EXPECT_EQ(BackupJob(request(m_backupDir, QStringLiteral("BAK"))).run({}).outcome, BackupOutcome::Declined);
    EXPECT_EQ(TreeOf(m_backupDir), before);
    EXPECT_EQ(m_starts, 0);
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));

    // After a yes answer, the old BAK contents replace whatever TES_TEMP held (older.txt is gone),
    // and the new BAK holds the database files.
    const BackupResult result = run(request(m_backupDir, QStringLiteral("BAK")));
    EXPECT_EQ(result.outcome, BackupOutcome::Done);
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("TES_TEMP")),
        (std::map<QString, QByteArray> {{QStringLiteral("old.txt"), "old backup"}}));
    EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/old.txt")));
    EXPECT_TRUE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/SinseiT13.dat")));
}

// Backing up beside the database folder, where a restore keeps its safety copy: while a restore's
// switch is unfinished that copy is not deleted to make room for the old backup.
TEST_F(BackupJobTest, TheSafetyCopyOfAnUnfinishedRestoreIsNeverDeleted)
{
    // The parent of the database folder, so TES_TEMP here is where a restore keeps its safety
    // copy.
    const QString beside = path(QStringLiteral("Kestrum/Rivola/"));
    WriteFile(beside + QStringLiteral("BAK/old.txt"), "old backup");
    WriteFile(beside + QStringLiteral("TES_TEMP/SinseiT13.dat"), "the only copy of the old cases");
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder(m_db)));
    // A staging folder together with a recorded switch marks the restore as unfinished.
    ASSERT_TRUE(RecordRestoreSwitch(m_db, {QStringLiteral("SinseiT13.dat")}));
    const auto before = TreeOf(beside);

    const BackupResult refused = run(request(beside, QStringLiteral("BAK")));
    EXPECT_EQ(refused.outcome, BackupOutcome::Refused);
    EXPECT_EQ(refused.message.text, UnfinishedRestoreMessage());
    EXPECT_EQ(TreeOf(beside), before);

    // Once the restore has been finished the old safety copy makes room as before.
    QDir(RestoreStagingFolder(m_db)).removeRecursively();
    // With the staging folder removed, the old BAK contents replace the safety copy in TES_TEMP.
    EXPECT_EQ(run(request(beside, QStringLiteral("BAK"))).outcome, BackupOutcome::Done);
    EXPECT_EQ(TreeOf(beside + QStringLiteral("TES_TEMP")),
        (std::map<QString, QByteArray> {{QStringLiteral("old.txt"), "old backup"}}));
}

// A pipe or a link in the database folder refuses every kind of backup before anything is made,
// naming the entry; none is waited on or followed.
TEST_F(BackupJobTest, LinksAndSpecialFilesInTheDatabaseFolderRefuseTheBackup)
{
    // The file lies outside the database folder; the link case checks that its contents are never
    // pulled into a backup.
    const QString privateFile = path(QStringLiteral("private.dat"));
    WriteFile(privateFile, "private");
    const struct {
        const char* name;
        const char* entry;
        std::function<bool(const QString&)> make;
    } entries[] = {
        {"named pipe", "zz.dat",
            [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to a private file", "linked.dat", [&](const QString& p) { return QFile::link(privateFile, p); }},
    };
    // Each special entry is made, checked against all three kinds of backup, then removed before
    // the next entry is made.
    for (const auto& e : entries) {
        const QString entry = m_db + QString::fromLatin1(e.entry);
        ASSERT_TRUE(e.make(entry));
        for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh, BackupKind::Cab}) {
            SCOPED_TRACE(std::string(e.name) + " kind " + std::to_string(int(kind)));
            // unblocked() reports whether the backup waited for a writer of the pipe.
            const test::PipeUnblocker unblocker(entry);
            const BackupResult result = run(request(m_backupDir, QStringLiteral("BAK"), kind));
            EXPECT_FALSE(unblocker.unblocked()) << "the backup waited for a writer of the pipe";
            EXPECT_EQ(result.outcome, BackupOutcome::Refused);
            EXPECT_EQ(result.message,
                (JobMessage {AskKind::Warning,
                    QStringLiteral("通常のファイルではないため、バックアップできません: ") + entry, AskButtons::Ok}));
            EXPECT_EQ(QDir(m_backupDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
        }
        ASSERT_TRUE(QFile::remove(entry));
    }
    // With the entries gone, a plain backup succeeds and the removed link does not appear in it.
    EXPECT_EQ(run(request(m_backupDir, QStringLiteral("BAK"))).outcome, BackupOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/linked.dat")));
}

// A backup directory whose disk fills up during the backup is told as a full disk, for every kind.
TEST_F(BackupJobTest, ADiskThatFillsUpDuringTheBackupSaysSo)
{
    // A 16k volume is mounted for this test, and the test is skipped when that is not possible.
    const test::SmallVolume volume(path(QStringLiteral("small")), QStringLiteral("16k"));
    if (!volume.mounted())
        GTEST_SKIP() << "needs the superuser, to mount a small volume";
    // A table-like file that does not compress: no kind of backup of the folder fits.
    QByteArray noise;
    // A fixed seed gives the same 100000 random bytes each run. Because they do not compress,
    // neither the folder copy nor either archive fits on the volume.
    QRandomGenerator random(11);
    for (int i = 0; i < 100000; ++i)
        noise.append(static_cast<char>(random.generate()));
    WriteFile(m_db + QStringLiteral("noise.dat"), noise);
    for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh, BackupKind::Cab}) {
        SCOPED_TRACE(int(kind));
        const QString name = QStringLiteral("BAK%1").arg(int(kind));
        // Free space is still reported as 2^40 bytes, so the full disk is only found while
        // writing, giving Failed rather than Refused.
        const BackupResult result = run(request(path(QStringLiteral("small")), name, kind));
        EXPECT_EQ(result.outcome, BackupOutcome::Failed);
        EXPECT_EQ(result.message,
            (JobMessage {AskKind::Warning, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。"), AskButtons::Ok}));
        EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
        // Removes what the kind left behind, so the next kind has the same small volume to fill.
        DeleteFolderTree(path(QStringLiteral("small/")) + name);
    }
}

TEST_F(BackupJobTest, MissingArchiverLibraryFailsAndNothingIsStored)
{
    QTemporaryDir empty;
    // Unloads any loaded LHA library so the next load searches the empty folder. The folder is
    // restored and the library unloaded again so that later tests load the real one.
    LhaDll().FreeDLL();
    SetArchiverLibraryFolder(empty.path());
    const BackupResult result = run(request(m_backupDir, QStringLiteral("BAK"), BackupKind::Lzh));
    SetArchiverLibraryFolder(test::ProgramDir());
    LhaDll().FreeDLL();
    EXPECT_EQ(result.outcome, BackupOutcome::Failed);
    EXPECT_EQ(result.message,
        (JobMessage {
            AskKind::Error, QStringLiteral("LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。"), AskButtons::Ok}));
    EXPECT_FALSE(result.dateRecorded);
    // The failure comes after the start, leaving an empty BAK folder and no stored date.
    EXPECT_EQ(m_starts, 1);
    EXPECT_EQ(
        QDir(m_backupDir + QStringLiteral("BAK")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
}

TEST_F(BackupJobTest, BackupIntoAReadOnlyDirectoryKeepsThePreviousBackup)
{
    WriteFile(m_backupDir + QStringLiteral("TES_TEMP/old.txt"), "previous");
    // A superuser could write to the read-only directory anyway. So the tree is handed to an
    // unprivileged user, the folders down to the database and the backup directory are opened, and
    // the run happens inside UnprivilegedScope.
    ASSERT_TRUE(test::HandToUnprivileged(m_root.path()));
    test::OpenFoldersDownTo(m_root.path(), m_db);
    test::OpenFoldersDownTo(m_root.path(), m_backupDir);
    ASSERT_TRUE(test::SetFolderWritable(m_backupDir, false));
    BackupResult result;
    {
        const test::UnprivilegedScope nobody;
        ASSERT_FALSE(nobody.failed());
        result = run(request(m_backupDir, QStringLiteral("NEW")));
    }
    // Write permission is restored before the assertions, so the temporary root can still delete
    // its contents.
    test::SetFolderWritable(m_backupDir, true);
    EXPECT_EQ(result.outcome, BackupOutcome::Failed);
    EXPECT_EQ(result.message,
        (JobMessage {AskKind::Warning,
            QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。\r\nバックアップ先がネットワーク上のパソコンの場合\r\n【"
                           "アクセス権】を適正にして下さい。"),
            AskButtons::Ok}));
    // The previous backup in TES_TEMP is left untouched when the new folder cannot be made.
    EXPECT_EQ(ReadAll(m_backupDir + QStringLiteral("TES_TEMP/old.txt")), QByteArray("previous"));
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
}

TEST(DiskFreeBytes, AsksTheVolumeOfTheFolder)
{
    QTemporaryDir dir;
    EXPECT_GT(DiskFreeBytes(dir.path()), 0);
    // A folder that does not exist answers zero rather than the free space of its volume.
    EXPECT_EQ(DiskFreeBytes(dir.filePath(QStringLiteral("missing/folder"))), 0);
}

} // namespace
} // namespace rivola
