// Backups taken while other processes save: every backup holds each case as one save left it.
#include "backup/backupjob.h"
#include "db/casestore.h"
#include "platform/archivers/archivecore.h"
#include "tests/backup/backupfixture.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace rivola {
namespace {

constexpr int kSeq = 1;

// The versions a folder's case kSeq came from: its case row's, and every history row's (one
// element when they agree), or a text saying what is wrong.
std::string VersionsOf(const QString& folder)
{
    const std::optional<StoredCase> stored = LoadCase(folder, kSeq);
    if (!stored)
        return "no case";
    const int version = static_cast<int>(stored->attributes.START_KARI);
    std::string out = "case v" + std::to_string(version);
    const std::size_t rows = static_cast<std::size_t>(4 + version % 3);
    if (stored->history.size() != rows)
        out += " with " + std::to_string(stored->history.size()) + " rows";
    for (const T_RIREKI_REC& row : stored->history) {
        if (row.KARIIRE != version) {
            out += " history v" + std::to_string(row.KARIIRE);
            break;
        }
    }
    return out;
}

// The backup's own files: the folder, or the archive unpacked into a folder beside the backup.
QString BackupTables(const QString& backupFolder, const QString& name, BackupKind kind)
{
    if (kind == BackupKind::Folder)
        return backupFolder;
    const QString unpacked = QDir::cleanPath(backupFolder + QStringLiteral("/../") + name + QStringLiteral("-unpacked"))
        + QLatin1Char('/');
    QDir().mkpath(unpacked);
    const bool lzh = kind == BackupKind::Lzh;
    const QString archive = backupFolder + name + (lzh ? QStringLiteral(".LZH") : QStringLiteral(".CAB"));
    QString output;
    const int result = arc::RunCommand(lzh ? arc::Format::Lzh : arc::Format::Cab,
        (lzh ? QStringLiteral("x -jso1 -jse0 \"") : QStringLiteral("-x \"")) + archive + QStringLiteral("\" \"")
            + unpacked + QStringLiteral("\""),
        output);
    EXPECT_EQ(result, 0) << output.toStdString();
    return unpacked;
}

class BackupSnapshotTest : public test::BackupFixture {
protected:
    BackupRequest request(const QString& folder, BackupKind kind)
    {
        BackupRequest r;
        r.directory = m_backupDir;
        r.folderName = folder;
        r.kind = kind;
        r.databaseFolder = m_db;
        r.today = test::kBackupToday;
        r.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
        return r;
    }
};

// Deterministic: after the first table file is copied, another writer saves a new version of the
// case. It must wait until the backup has let the files go, and the backup holds the old case
// whole; without the lock the save lands between the copies of the case table and the history.
TEST_F(BackupSnapshotTest, ASaveDuringTheCopyWaitsAndTheBackupIsOneMoment)
{
    int version = 10;
    for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh, BackupKind::Cab}) {
        SCOPED_TRACE(int(kind));
        ++version;
        const QString name = QStringLiteral("BAK%1").arg(int(kind));
        SaveCase(m_db, test::VersionedAttributes(kSeq, version), test::VersionedHistory(4, version));
        std::future<void> save;
        bool waited = false;
        BackupRequest r = request(name, kind);
        r.fileCopied = [&](const QString&) {
            if (save.valid())
                return;
            save = std::async(std::launch::async, [this, version] {
                SaveCase(
                    m_db, test::VersionedAttributes(kSeq, version + 100), test::VersionedHistory(4, version + 100));
            });
            // A save that nothing holds back is done well within this time.
            waited = save.wait_for(std::chrono::seconds(2)) == std::future_status::timeout;
        };
        const BackupResult result = BackupJob(r).run({});
        ASSERT_TRUE(save.valid());
        EXPECT_NO_THROW(save.get()) << "the waiting save goes through once the backup is done";
        EXPECT_EQ(result.outcome, BackupOutcome::Done);
        EXPECT_TRUE(waited) << "the save was not held back while the files were copied";
        const std::string expected = "case v" + std::to_string(version);
        EXPECT_EQ(VersionsOf(BackupTables(m_backupDir + name + QDir::separator(), name, kind)), expected);
        EXPECT_EQ(VersionsOf(m_db), "case v" + std::to_string(version + 100));
        EXPECT_EQ(QDir(m_backupDir + name)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .filter(QStringLiteral(".snapshot")),
            QStringList())
            << "the private copies are gone";
    }
}

// Another process saves the case again and again while backups are taken: each backup holds the
// case and its history from one save.
TEST_F(BackupSnapshotTest, BackupsTakenWhileAnotherProcessSavesAreWhole)
{
    QProcess writer;
    // Ends the writer however the test ends.
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopWriter(&writer, [](QProcess* process) {
        process->kill();
        process->waitForFinished();
    });
    writer.start(
        test::DbHelperPath(), {QStringLiteral("save-forever"), m_db, QString::number(kSeq), QStringLiteral("4")});
    ASSERT_TRUE(writer.waitForStarted());
    // Let it save a few times first.
    QElapsedTimer waiting;
    waiting.start();
    while (writer.state() == QProcess::Running && waiting.elapsed() < 30000
        && writer.readAllStandardOutput().count("done") == 0)
        writer.waitForReadyRead(1000);
    for (int round = 0; round < 4; ++round) {
        for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh}) {
            const QString name = QStringLiteral("R%1K%2").arg(round).arg(int(kind));
            const BackupResult result = BackupJob(request(name, kind)).run({});
            ASSERT_EQ(result.outcome, BackupOutcome::Done) << result.message.text.toStdString();
            const std::string versions = VersionsOf(BackupTables(m_backupDir + name + QDir::separator(), name, kind));
            const bool whole = versions.rfind("case v", 0) == 0 && versions.find(" with ") == std::string::npos
                && versions.find(" history ") == std::string::npos;
            EXPECT_TRUE(whole) << name.toStdString() << ": " << versions;
        }
    }
}

// A file SQLite cannot read as a table is still backed up, byte for byte: support repairs it.
TEST_F(BackupSnapshotTest, ATableFileThatCannotBeOpenedIsCopiedAsItIs)
{
    QByteArray garbage("SQLite format 3");
    for (int i = 0; i < 5000; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 251));
    test::WriteFile(m_db + QStringLiteral("Broken.dat"), garbage);
    for (const BackupKind kind : {BackupKind::Folder, BackupKind::Lzh}) {
        SCOPED_TRACE(int(kind));
        const QString name = QStringLiteral("BAK%1").arg(int(kind));
        ASSERT_EQ(BackupJob(request(name, kind)).run({}).outcome, BackupOutcome::Done);
        const QString tables = BackupTables(m_backupDir + name + QDir::separator(), name, kind);
        EXPECT_EQ(test::ReadAll(tables + QStringLiteral("Broken.dat")), garbage);
        EXPECT_EQ(test::ReadAll(tables + QStringLiteral("SinseiT13.dat")),
            test::ReadAll(m_db + QStringLiteral("SinseiT13.dat")));
    }
}

} // namespace
} // namespace rivola
