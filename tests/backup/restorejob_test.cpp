// The restore job run directly, without the dialog.
#include "backup/backupjob.h"
#include "backup/restorejob.h"
#include "db/casestore.h"
#include "db/databaseuse.h"
#include "db/restoreswitch.h"
#include "platform/archivers/lh5encoder.h"
#include "platform/archivers/lzhwriter.h"
#include "platform/dbengine/database.h"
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

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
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

// The file of a table whose columns are none of this program's.
QByteArray OtherLayoutTable(const QString& folder)
{
    QDir().mkpath(folder);
    TableDef definition;
    definition.name = QStringLiteral("Other");
    definition.fields = {{QStringLiteral("NAME"), FieldType::String, 20, false}, {QStringLiteral("PRICE")}};
    Database(folder).createTable(definition);
    return ReadAll(folder + QStringLiteral("Other.dat"));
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
        auto copied = changed;
        copied.erase(QStringLiteral("DBInUse.NET")); // the use lock is never copied
        EXPECT_EQ(TreeOf(spare()), copied) << "the safety copy stays until the result has been shown";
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
    // Only the tables are replaced: the database folder's other files (its use lock among them) stay.
    EXPECT_EQ(ReadAll(m_db + QStringLiteral("notes.NET")), QByteArray("net"));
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

// A backup whose tables cannot all be used is refused before anything of the database is
// touched, with a message that names the table and what is wrong with it.
TEST_F(RestoreJobTest, ABackupWithTablesThatCannotBeUsedLeavesTheDatabaseUntouched)
{
    const QByteArray cases = ReadAll(m_db + QStringLiteral("SinseiT13.dat"));
    const QByteArray history = ReadAll(m_db + QStringLiteral("SinseiT32.dat"));
    const QByteArray garbage = QByteArray("this is no table ").repeated(300);
    // A table file whose last page is overwritten: it opens, but its pages do not agree.
    QByteArray damaged = history;
    for (qsizetype i = damaged.size() - 4096 + 8; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(0x5A);
    const QByteArray otherLayout = OtherLayoutTable(path(QStringLiteral("other")) + QDir::separator());
    auto lzhOf = [](std::initializer_list<std::pair<const char*, QByteArray>> members) {
        QByteArray archive;
        for (const auto& [name, data] : members)
            archive += lzh::LzhMember(name, data, 0);
        return archive + '\0';
    };
    auto message = [](const char* text) { return QString::fromUtf8(text); };
    const struct {
        const char* name;
        std::map<QString, QByteArray> folder; // a folder backup, or else
        QByteArray archive; // an LZH backup
        QString problem;
    } cases_[] = {
        {"not a table file", {{QStringLiteral("SinseiT13.dat"), garbage}, {QStringLiteral("SinseiT32.dat"), history}},
            {}, message("ﾊﾞｯｸｱｯﾌﾟの SinseiT13.dat はﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙではないため、復元できません。")},
        {"an empty history table", {{QStringLiteral("SinseiT13.dat"), cases}, {QStringLiteral("SinseiT32.dat"), {}}},
            {}, message("ﾊﾞｯｸｱｯﾌﾟの SinseiT32.dat はﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙではないため、復元できません。")},
        {"damaged pages", {{QStringLiteral("SinseiT13.dat"), cases}, {QStringLiteral("SinseiT32.dat"), damaged}}, {},
            message("ﾊﾞｯｸｱｯﾌﾟの SinseiT32.dat が壊れているため、復元できません。")},
        {"another layout", {{QStringLiteral("SinseiT13.dat"), otherLayout}, {QStringLiteral("SinseiT32.dat"), history}},
            {}, message("ﾊﾞｯｸｱｯﾌﾟの SinseiT13.dat は引直計算のﾃｰﾌﾞﾙではないため、復元できません。")},
        {"only the case table", {}, lzhOf({{"SinseiT13.dat", cases}}),
            message("ﾊﾞｯｸｱｯﾌﾟに SinseiT32.dat がないため、復元できません。")},
        {"a later empty table of the same name", {},
            lzhOf({{"SinseiT13.dat", cases}, {"SinseiT32.dat", history}, {"old/SinseiT32.dat", {}}}),
            message("ﾊﾞｯｸｱｯﾌﾟに SinseiT32.dat が複数あるため、復元できません。")},
        {"garbage in the archive", {}, lzhOf({{"SinseiT13.dat", garbage}, {"SinseiT32.dat", history}}),
            message("ﾊﾞｯｸｱｯﾌﾟの SinseiT13.dat はﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙではないため、復元できません。")},
    };
    const auto before = TreeOf(m_db);
    for (const auto& c : cases_) {
        SCOPED_TRACE(c.name);
        const bool archive = c.folder.empty();
        const QString source = m_backupDir + QString::fromUtf8(c.name) + (archive ? QStringLiteral(".LZH") : QString());
        if (archive) {
            WriteFile(source, c.archive);
        } else {
            for (const auto& [file, bytes] : c.folder)
                WriteFile(source + QDir::separator() + file, bytes);
        }
        const RestoreResult result = restore(source, archive);
        EXPECT_EQ(result.outcome, RestoreOutcome::Unusable);
        const QString failure
            = archive ? RestoreFailedArchiveMessage() : QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。");
        EXPECT_EQ(result.messages,
            (std::vector<JobMessage> {
                {AskKind::Warning, c.problem, AskButtons::Ok}, {AskKind::Warning, failure, AskButtons::Ok}}));
        EXPECT_EQ(TreeOf(m_db), before);
        EXPECT_FALSE(QFileInfo::exists(spare())) << "no safety copy is needed: the database was not touched";
    }
}

// Of an archive, only the table files come into the database folder: settings files, programs
// and hidden files it holds stay out.
TEST_F(RestoreJobTest, AnArchiveRestoreTakesOnlyTheTableFiles)
{
    QByteArray archive;
    for (const char* name : {"SinseiT13.dat", "SinseiT32.dat", "Opcfg.dat"})
        archive += lzh::LzhMember(name, ReadAll(m_db + QString::fromLatin1(name)), 0);
    for (const char* name : {"DBPath.ini", "rivola", ".hidden", "DBInUse.NET"})
        archive += lzh::LzhMember(name, "not a table", 0);
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), archive + '\0');
    const QString original = test::CasesAsPrinted(m_db);
    DeleteCase(m_db, 1);

    ASSERT_EQ(restore(m_backupDir + QStringLiteral("BAK.LZH"), true).outcome, RestoreOutcome::Done);
    EXPECT_EQ(test::CasesAsPrinted(m_db), original);
    for (const char* name : {"DBPath.ini", "rivola", ".hidden"})
        EXPECT_FALSE(QFileInfo::exists(m_db + QString::fromLatin1(name))) << name;
    EXPECT_TRUE(ReadAll(m_db + QStringLiteral("DBInUse.NET")).isEmpty()) << "the use lock is not replaced";
    EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder(m_db)));
}

// Links and special files in a backup folder are refused, never followed or read.
TEST_F(RestoreJobTest, AFolderRestoreRefusesLinksAndSpecialFiles)
{
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    const QString privateFile = path(QStringLiteral("private.dat"));
    WriteFile(privateFile, ReadAll(m_db + QStringLiteral("SinseiT32.dat")));
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
    } kinds[] = {
        {"link", [&](const QString& at) { return QFile::link(privateFile, at); }},
        {"FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString table = backup + QStringLiteral("SinseiT32.dat");
        QFile::remove(table);
        ASSERT_TRUE(k.make(table));
        const RestoreResult result = restore(backup, false);
        EXPECT_EQ(result.outcome, RestoreOutcome::Unusable);
        ASSERT_FALSE(result.messages.empty());
        EXPECT_EQ(result.messages[0].text,
            QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの SinseiT32.dat は通常のファイルではないため、復元できません。"));
        EXPECT_EQ(TreeOf(m_db), before);
    }
}

// A table over the size bound, or more than the database folder's volume has room for, is
// refused before anything is written.
TEST_F(RestoreJobTest, TablesOverTheBoundsAreRefusedBeforeAnythingIsWritten)
{
    const QByteArray history = ReadAll(m_db + QStringLiteral("SinseiT32.dat"));
    const QByteArray archive = lzh::LzhMember("SinseiT13.dat", ReadAll(m_db + QStringLiteral("SinseiT13.dat")), 0)
        + lzh::LzhMember("SinseiT32.dat", history, 0) + '\0';
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), archive);
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        qint64 maxTableBytes;
        qint64 free;
        QString problem;
    } cases[] = {
        {"a table too large", ReadAll(m_db + QStringLiteral("SinseiT13.dat")).size() - 1, qint64(1) << 40,
            QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの SinseiT13.dat が大きすぎるため、復元できません。")},
        {"no room", kMaxRestoredTableBytes, 1000,
            QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞのディスク容量が足りないため、復元できません。")},
    };
    for (const auto& c : cases) {
        for (const bool fromArchive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromArchive ? " (archive)" : " (folder)"));
            RestoreRequest request(fromArchive ? m_backupDir + QStringLiteral("BAK.LZH") : backup, m_db);
            request.limits.maxTableBytes = c.maxTableBytes;
            request.limits.diskFreeBytes = [&c](const QString&) { return c.free; };
            RestoreJob job(request);
            const RestoreResult result = fromArchive ? job.fromArchive(prompts()) : job.fromFolder(prompts());
            job.finish(result);
            EXPECT_EQ(result.outcome, RestoreOutcome::Unusable);
            ASSERT_FALSE(result.messages.empty());
            EXPECT_EQ(result.messages[0].text, c.problem);
            EXPECT_EQ(TreeOf(m_db), before);
        }
    }
}

// A file lying where the safety copy goes stops the restore before the database is touched.
TEST_F(RestoreJobTest, NoSafetyCopyFolderStopsBeforeTheDatabaseChanges)
{
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"),
        lzh::LzhMember("SinseiT13.dat", ReadAll(m_db + QStringLiteral("SinseiT13.dat")), 0)
            + lzh::LzhMember("SinseiT32.dat", ReadAll(m_db + QStringLiteral("SinseiT32.dat")), 0) + '\0');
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

// The program killed at any step of a restore: the next start finishes the restore or undoes it,
// and every case is there afterwards, whole, either as before the restore or as in the backup.
TEST_F(RestoreJobTest, KilledAtAnyStepTheNextStartFindsEveryCaseOldOrNew)
{
    const QString inBackup = test::CasesAsPrinted(m_db);
    for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh}) {
        BackupRequest backup;
        backup.directory = m_backupDir;
        backup.folderName = kind == BackupKind::Folder ? QStringLiteral("B") : QStringLiteral("L");
        backup.kind = kind;
        backup.databaseFolder = m_db;
        backup.today = test::kBackupToday;
        ASSERT_EQ(BackupJob(backup).run({}).outcome, BackupOutcome::Done);
    }
    DeleteCase(m_db, 1);
    SaveCase(m_db, test::VersionedAttributes(7, 9), test::VersionedHistory(2, 9));
    const QString current = test::CasesAsPrinted(m_db);
    ASSERT_NE(current, inBackup);
    const QString pristine = path(QStringLiteral("pristine")) + QDir::separator();
    QDir().mkpath(pristine);
    ASSERT_TRUE(CopyFolderFiles(m_db, pristine));
    ReleaseDatabase(m_db);

    const struct {
        const char* name;
        QString source;
        bool archive;
    } kinds[] = {
        {"folder", m_backupDir + QStringLiteral("B"), false},
        {"archive", m_backupDir + QStringLiteral("L/L.LZH"), true},
    };
    for (const auto& k : kinds) {
        bool sawOld = false;
        bool sawNew = false;
        bool completed = false;
        for (int killAt = 1; !completed; ++killAt) {
            SCOPED_TRACE(std::string(k.name) + " killed at step " + std::to_string(killAt));
            ASSERT_LT(killAt, 50) << "the restore never ends";
            DeleteFolderTree(RestoreStagingFolder(m_db));
            DeleteFolderTree(spare());
            DeleteFolderFiles(m_db);
            ASSERT_TRUE(CopyFolderFiles(pristine, m_db));

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int steps = 0;
                RestoreRequest request(k.source, m_db);
                request.checkpoint = [&] {
                    if (++steps == killAt)
                        ::kill(::getpid(), SIGKILL);
                };
                RestoreJob job(request);
                const RestoreResult result = k.archive ? job.fromArchive(prompts()) : job.fromFolder(prompts());
                ::_exit(result.outcome == RestoreOutcome::Done ? 0 : 3);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0) << "the restore failed";
                completed = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
            }
            // What the next start does.
            {
                DatabaseAlone alone(m_db);
                ASSERT_EQ(alone.state(), DatabaseUse::Held) << "the killed process's lock went with it";
                EXPECT_NE(FinishInterruptedRestore(m_db), InterruptedRestore::Failed);
            }
            ReleaseDatabase(m_db);
            const QString found = test::CasesAsPrinted(m_db);
            EXPECT_TRUE(found == inBackup || found == current) << found.toStdString();
            sawOld = sawOld || found == current;
            sawNew = sawNew || found == inBackup;
            EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder(m_db)));
        }
        EXPECT_TRUE(sawOld && sawNew) << k.name << ": kills both before and after the switch";
    }
    ASSERT_EQ(HoldDatabaseShared(m_db), DatabaseUse::Held);
}

// A restore needs the database to itself: while another program uses it, nothing changes.
TEST_F(RestoreJobTest, ARestoreStopsWhileAnotherProgramUsesTheDatabase)
{
    const QString backup = m_backupDir + QStringLiteral("B") + QDir::separator();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    DeleteCase(m_db, 1);
    const auto before = TreeOf(m_db);
    // Another program's lock: a lock of its own open file, as another PC's would be.
    const int other = ::open(QFile::encodeName(DatabaseUseFile(m_db)).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock shared { };
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &shared), 0);

    const RestoreResult result = restore(backup, false);
    EXPECT_EQ(result.outcome, RestoreOutcome::InUse);
    EXPECT_EQ(result.messages, (std::vector<JobMessage> {{AskKind::Warning, DatabaseInUseMessage(), AskButtons::Ok}}));
    EXPECT_EQ(TreeOf(m_db), before);
    EXPECT_FALSE(QFileInfo::exists(spare()));

    // Once the other program has ended, the restore runs; while it runs nobody else gets in.
    ::close(other);
    RestoreRequest request(backup, m_db);
    DatabaseUse seenByAnother = DatabaseUse::Held;
    request.checkpoint = [&] {
        const int probe = ::open(QFile::encodeName(DatabaseUseFile(m_db)).constData(), O_RDWR);
        struct flock lock { };
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(probe, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES))
            seenByAnother = DatabaseUse::InUse;
        ::close(probe);
    };
    RestoreJob job(request);
    const RestoreResult done = job.fromFolder(prompts());
    job.finish(done);
    EXPECT_EQ(done.outcome, RestoreOutcome::Done);
    EXPECT_EQ(seenByAnother, DatabaseUse::InUse);
    EXPECT_EQ(ListCases(m_db).size(), 3u);
}

} // namespace
} // namespace rivola
