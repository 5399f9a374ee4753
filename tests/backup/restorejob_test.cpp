// The restore job run directly, without the dialog.
#include "backup/backupjob.h"
#include "backup/restorejob.h"
#include "db/casestore.h"
#include "platform/archivers/lh5encoder.h"
#include "platform/archivers/lzhwriter.h"
#include "tests/backup/backupfixture.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "util/folderwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace rivola {
namespace {

using test::ReadAll;
using test::TreeOf;
using test::WriteFile;

const QString kQuestion
    = QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？");
const JobMessage kRestored {AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes};

// An LZH folder member ("-lhd-", no data) of the name.
QByteArray FolderMember(const QByteArray& name)
{
    QByteArray member = lzh::LzhMember(name, QByteArray(), 0);
    // The level-2 header of LzhMember: the method at bytes 2 to 6, the header CRC at 27 and 28.
    member.replace(2, 5, "-lhd-");
    const int headerSize = static_cast<unsigned char>(member[0]) | (static_cast<unsigned char>(member[1]) << 8);
    member[27] = member[28] = '\0';
    const std::uint16_t crc = lzh::Crc16(reinterpret_cast<const unsigned char*>(member.constData()), headerSize);
    member[27] = static_cast<char>(crc & 0xFF);
    member[28] = static_cast<char>(crc >> 8);
    return member;
}

class RestoreJobTest : public test::BackupFixture {
protected:
    QString spare() const { return path(QStringLiteral("Kestrum/Rivola/TES_TEMP")); }

    // Prompts that answer the question and note what the database folder held when the work started.
    JobPrompts prompts(bool agree = true)
    {
        JobPrompts p;
        p.confirm = [this, agree](const QString& question) {
            m_questions << question;
            return agree;
        };
        p.started = [this] {
            ++m_starts;
            m_atStart = TreeOf(m_db);
        };
        return p;
    }

    RestoreResult restore(const QString& source, bool archive)
    {
        RestoreJob job({source, m_db});
        const RestoreResult result = archive ? job.fromArchive(prompts()) : job.fromFolder(prompts());
        job.finish(result);
        return result;
    }

    QStringList m_questions;
    int m_starts = 0;
    std::map<QString, QByteArray> m_atStart;
};

// Backups of each kind restored over a changed database give back every case.
TEST_F(RestoreJobTest, EveryKindOfBackupRestoresTheSameCases)
{
    const QString original = test::CasesAsPrinted(m_db);
    ASSERT_FALSE(original.isEmpty());
    const struct {
        const char* name;
        BackupKind kind;
        const char* archive;
    } kinds[] = {
        {"plain", BackupKind::Folder, nullptr},
        {"LZH", BackupKind::Lzh, "BAK_LZH.LZH"},
        {"CAB", BackupKind::Cab, "BAK_CAB.CAB"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        test::ScriptedAsker asker;
        const QString folder = QStringLiteral("BAK_") + QString::fromLatin1(k.name);
        BackupRequest backup;
        backup.directory = m_backupDir;
        backup.folderName = folder;
        backup.kind = k.kind;
        backup.databaseFolder = m_db;
        backup.today = test::kBackupToday;
        ASSERT_EQ(BackupJob(backup).run({}).outcome, BackupOutcome::Done);
        const QString source = m_backupDir + folder + QDir::separator();
        if (k.archive) {
            EXPECT_EQ(QDir(source).entryList(QDir::Files), QStringList {QString::fromLatin1(k.archive)})
                << "only the archive lies in the backup folder";
        }
        // The database changes after the backup: a case goes, another is added.
        DeleteCase(m_db, 1);
        SaveCase(m_db, test::VersionedAttributes(7, 9), test::VersionedHistory(2, 9));
        const auto changed = TreeOf(m_db);
        ASSERT_NE(test::CasesAsPrinted(m_db), original);

        m_questions.clear();
        RestoreJob job({k.archive ? source + QString::fromLatin1(k.archive) : source, m_db});
        const RestoreResult result = k.archive ? job.fromArchive(prompts()) : job.fromFolder(prompts());
        EXPECT_EQ(result.outcome, RestoreOutcome::Done);
        EXPECT_EQ(result.messages, std::vector<JobMessage> {kRestored});
        EXPECT_EQ(m_questions, QStringList {kQuestion});
        EXPECT_EQ(m_atStart, changed) << "the work starts after the question, before any file changes";
        EXPECT_EQ(TreeOf(spare()), changed) << "the safety copy stays until the result has been shown";
        job.finish(result);
        EXPECT_FALSE(QFileInfo::exists(spare()));
        EXPECT_EQ(test::CasesAsPrinted(m_db), original);
        EXPECT_TRUE(asker.texts().empty()) << "the job shows nothing itself";
    }
}

// Archive backups made from and restored into folders whose names hold quotes, backslashes,
// blanks, "%" and Japanese keep every case: each name reaches the archiver libraries whole.
TEST_F(RestoreJobTest, ArchiveBackupsKeepEveryCaseWhateverTheFolderNames)
{
    const QString original = test::CasesAsPrinted(m_db);
    ASSERT_FALSE(original.isEmpty());
    const QString names[] = {
        QStringLiteral("a\" \"b"),
        QStringLiteral("it's"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("with  spaces"),
        QStringLiteral("100% %TEMP%"),
        QStringLiteral("データ \"引直\" 100%\\"),
    };
    const struct {
        const char* name;
        BackupKind kind;
        const char* extension;
    } kinds[] = {
        {"LZH", BackupKind::Lzh, ".LZH"},
        {"CAB", BackupKind::Cab, ".CAB"},
    };
    for (const QString& name : names) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(name.toStdString() + " " + k.name);
            // The database folder and the backup folder, and so the archive, are named after the case.
            const QString db = path(QStringLiteral("dbs/") + name) + QDir::separator();
            ASSERT_TRUE(QDir().mkpath(db));
            ASSERT_TRUE(CopyFolderFiles(m_db, db));
            BackupRequest backup;
            backup.directory = m_backupDir;
            backup.folderName = name;
            backup.kind = k.kind;
            backup.databaseFolder = db;
            backup.today = test::kBackupToday;
            ASSERT_EQ(BackupJob(backup).run({}).outcome, BackupOutcome::Done);
            const QString archive = m_backupDir + name + QDir::separator() + name + QString::fromLatin1(k.extension);
            ASSERT_TRUE(QFileInfo(archive).isFile());
            DeleteCase(db, 1);
            ASSERT_NE(test::CasesAsPrinted(db), original);

            RestoreJob job({archive, db});
            const RestoreResult result = job.fromArchive(prompts());
            job.finish(result);
            EXPECT_EQ(result.outcome, RestoreOutcome::Done);
            EXPECT_EQ(result.messages, std::vector<JobMessage> {kRestored});
            EXPECT_EQ(test::CasesAsPrinted(db), original);
            ASSERT_TRUE(QDir(path(QStringLiteral("dbs"))).removeRecursively());
            ASSERT_TRUE(QDir(m_backupDir + name).removeRecursively());
        }
    }
}

TEST_F(RestoreJobTest, FolderRestoreLeavesOutLzhAndNetFilesAndMakesFilesWritable)
{
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    ASSERT_TRUE(QDir().mkpath(backup));
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    WriteFile(backup + QStringLiteral("B.LZH"), "archive");
    WriteFile(backup + QStringLiteral("other.NET"), "net");
    for (const QString& name : QDir(backup).entryList(QDir::Files))
        QFile::setPermissions(backup + name, QFile::ReadOwner | QFile::ReadGroup);
    WriteFile(m_db + QStringLiteral("notes.NET"), "net");
    // A PC registration of the backup does not come back.
    ASSERT_TRUE(QFileInfo::exists(backup + QStringLiteral("CSConM.dat")));

    const RestoreResult result = restore(backup, false);
    ASSERT_EQ(result.outcome, RestoreOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("B.LZH")));
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("other.NET")));
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("notes.NET")));
    for (const QString& name : QDir(m_db).entryList(QDir::Files))
        EXPECT_TRUE(QFileInfo(m_db + name).permissions() & QFile::WriteOwner) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_db + QStringLiteral("CSConM.dat")));
    EXPECT_EQ(ListCases(m_db).size(), 3u);
}

TEST_F(RestoreJobTest, FolderRestoreInputChecksChangeNothing)
{
    WriteFile(spare() + QStringLiteral("/SinseiT13.dat"), "x");
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), "x");
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        QString folder;
        const char* message;
    } cases[] = {
        {"empty", QString(), "復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞを入力して下さい。"},
        {"no case table", m_backupDir, "指定されたﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞにはＤＢファイルがありません。"},
        {"the database folder", m_db,
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが重複します。\r\nこのﾌｫﾙﾀﾞを復元することはできません。"},
        {"the temporary folder", spare() + QDir::separator(), "引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞから復元することはできません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreJob job({c.folder, m_db});
        const std::vector<JobMessage> expected {{AskKind::Warning, QString::fromUtf8(c.message), AskButtons::Ok}};
        EXPECT_EQ(job.checkFolder().messages, expected);
        const RestoreResult result = restore(c.folder, false);
        EXPECT_EQ(result.outcome, RestoreOutcome::Refused);
        EXPECT_EQ(result.messages, expected);
        EXPECT_TRUE(result.focusSource);
    }
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(RestoreJob({m_backupDir + QStringLiteral("B"), m_db}).checkFolder().outcome, RestoreOutcome::Ready);
    // Declining the question, or nobody to ask, changes nothing either.
    EXPECT_EQ(RestoreJob({m_backupDir + QStringLiteral("B"), m_db}).fromFolder(prompts(false)).outcome,
        RestoreOutcome::Declined);
    EXPECT_EQ(RestoreJob({m_backupDir + QStringLiteral("B"), m_db}).fromFolder({}).outcome, RestoreOutcome::Declined);
    EXPECT_EQ(m_questions, QStringList {kQuestion});
    EXPECT_EQ(m_starts, 0);
    EXPECT_EQ(TreeOf(m_db), before);
    EXPECT_EQ(ReadAll(spare() + QStringLiteral("/SinseiT13.dat")), QByteArray("x"));
}

// Bad archives never cost the current database: it stays as it was and nothing is written
// outside it.
TEST_F(RestoreJobTest, ArchiveRestoreOfABadArchiveKeepsTheDatabase)
{
    const QByteArray table = ReadAll(m_db + QStringLiteral("SinseiT13.dat"));
    QByteArray good = lzh::LzhMember("SinseiT13.dat", table, 0) + '\0';
    const int headerSize = static_cast<unsigned char>(good[0]);
    QByteArray flipped = good;
    for (int i = headerSize + 40; i < headerSize + 60 && i < flipped.size() - 1; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x33);
    QByteArray wrongCrc = good;
    wrongCrc[21] = static_cast<char>(wrongCrc[21] ^ 0x10);

    const struct {
        const char* name;
        QByteArray archive;
        bool asksFirst; // the archive reads and holds the case table, so the user is asked
    } cases[] = {
        {"truncated", good.left(good.size() / 2), false},
        {"flipped bytes", flipped, false},
        {"wrong CRC", wrongCrc, false},
        {"text file", QByteArray("not an archive\r\n"), false},
        {"empty archive", QByteArray(1, '\0'), false},
        {"no case table", lzh::LzhMember("../x", "up", 0) + lzh::LzhMember("/etc/x", "abs", 0) + '\0', false},
        {"a link after the case table",
            lzh::LzhMember("SinseiT13.dat", "new cases", 0) + lzh::LzhMember("../../x", "x", 0)
                + lzh::LzhMember("link|/etc/passwd", "", 0, {13, 0120777}) + '\0',
            true},
        // Listed, so the check passes, but a folder: the extraction writes no file and reports success.
        {"the case table as a folder", FolderMember("SinseiT13.dat") + '\0', true},
    };
    const auto databaseBefore = TreeOf(m_db);
    const auto outsideBefore = TreeOf(path(QStringLiteral("Kestrum")));
    const std::vector<JobMessage> failed {{AskKind::Warning, RestoreFailedArchiveMessage(), AskButtons::Ok}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = m_backupDir + QStringLiteral("BAK.LZH");
        WriteFile(archive, c.archive);
        m_questions.clear();
        const RestoreResult result = restore(archive, true);
        EXPECT_EQ(result.outcome, c.asksFirst ? RestoreOutcome::RestoreFailed : RestoreOutcome::Refused);
        EXPECT_EQ(result.messages, failed);
        EXPECT_FALSE(result.focusSource);
        EXPECT_EQ(m_questions, c.asksFirst ? QStringList {kQuestion} : QStringList());
        EXPECT_EQ(TreeOf(m_db), databaseBefore);
        auto outside = TreeOf(path(QStringLiteral("Kestrum")));
        // The safety copy stays after a failed extraction.
        for (auto it = outside.begin(); it != outside.end();)
            it = it->first.startsWith(QStringLiteral("Rivola/TES_TEMP/")) ? outside.erase(it) : std::next(it);
        EXPECT_EQ(outside, outsideBefore);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("x")));
    }
    // A declined question changes nothing: the spare folder is not even made.
    QDir(spare()).removeRecursively();
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), good);
    RestoreJob job({m_backupDir + QStringLiteral("BAK.LZH"), m_db});
    EXPECT_EQ(job.checkArchive().outcome, RestoreOutcome::Ready);
    EXPECT_EQ(job.fromArchive(prompts(false)).outcome, RestoreOutcome::Declined);
    EXPECT_FALSE(QFileInfo::exists(spare()));
    EXPECT_EQ(TreeOf(m_db), databaseBefore);
}

// A backup whose case table this program cannot open is not left in place of the database.
TEST_F(RestoreJobTest, ARestoredDatabaseThatCannotBeOpenedIsPutBack)
{
    const QByteArray garbage = QByteArray("this is no table ").repeated(300);
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), garbage);
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), lzh::LzhMember("SinseiT13.dat", garbage, 0) + '\0');
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        bool archive;
        QString source;
        QString failure;
        bool spareKept;
    } cases[] = {
        {"folder", false, m_backupDir + QStringLiteral("B"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"), false},
        {"archive", true, m_backupDir + QStringLiteral("BAK.LZH"), RestoreFailedArchiveMessage(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RestoreResult result = restore(c.source, c.archive);
        EXPECT_EQ(result.outcome, RestoreOutcome::Unusable);
        ASSERT_EQ(result.messages.size(), 2u);
        EXPECT_EQ(result.messages[0].kind, AskKind::Error);
        EXPECT_FALSE(result.messages[0].text.isEmpty());
        EXPECT_EQ(result.messages[1], (JobMessage {AskKind::Warning, c.failure, AskButtons::Ok}));
        EXPECT_EQ(TreeOf(m_db), before);
        EXPECT_EQ(QFileInfo::exists(spare()), c.spareKept);
    }
}

// A file lying where the safety copy goes stops the restore before the database is touched.
TEST_F(RestoreJobTest, NoSafetyCopyFolderStopsBeforeTheDatabaseChanges)
{
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"),
        lzh::LzhMember("SinseiT13.dat", ReadAll(m_db + QStringLiteral("SinseiT13.dat")), 0) + '\0');
    WriteFile(spare(), "in the way");
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        bool archive;
        QString source;
        bool removeSafetyCopy; // a folder restore clears up after itself, an archive restore leaves it
    } cases[] = {
        {"folder", false, backup, true},
        {"archive", true, m_backupDir + QStringLiteral("BAK.LZH"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreJob job({c.source, m_db});
        const RestoreResult result = c.archive ? job.fromArchive(prompts()) : job.fromFolder(prompts());
        EXPECT_EQ(result.outcome, RestoreOutcome::NoSpareFolder);
        EXPECT_EQ(result.messages,
            (std::vector<JobMessage> {
                {AskKind::Warning, QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。"), AskButtons::Ok}}));
        EXPECT_EQ(result.removeSafetyCopy, c.removeSafetyCopy);
        job.finish(result);
        EXPECT_EQ(TreeOf(m_db), before);
        EXPECT_EQ(ReadAll(spare()), QByteArray("in the way"));
    }
}

// The program killed while a folder restore runs, once the database folder has been emptied: the
// safety copy in "TES_TEMP" is whole.
TEST_F(RestoreJobTest, KilledDuringAFolderRestoreLeavesAWholeSafetyCopy)
{
    for (int i = 0; i < 40; ++i)
        WriteFile(m_db + QStringLiteral("extra%1.blb").arg(i), QByteArray(5000, char('a' + i % 26)));
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    const auto before = TreeOf(m_db);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The folder walks let events through before each file: the kill comes as soon as the
        // database folder has lost a file.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QDir(m_db).entryList(QDir::Files | QDir::Hidden).size() < static_cast<qsizetype>(before.size()))
                ::kill(::getpid(), SIGKILL);
        });
        watch.start(0);
        RestoreJob({backup, m_db}).fromFolder(prompts());
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the restore ended before the kill";
    EXPECT_EQ(TreeOf(spare()), before);
    EXPECT_LT(TreeOf(m_db).size(), before.size());
}

} // namespace
} // namespace rivola
