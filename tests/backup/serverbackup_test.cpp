// Backups made from a database server restore into a folder, and folder backups into a server: the
// backups are of one kind whichever store made them.
#include "backup/backupjob.h"
#include "backup/restorejob.h"
#include "tests/backup/backupfixture.h"
#include "tests/db/tablerows.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const JobMessage kRestored {AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes};
const JobMessage kFolderRestoreFailed {
    AskKind::Warning, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"), AskButtons::Ok};

// What a restored database holds of the sample: every row but the PC registry's, which a restore
// drops.
test::DatabaseRows RestoredSample()
{
    test::DatabaseRows rows = test::SampleRows();
    rows["CSConM"].clear();
    return rows;
}

// The rows a server holds before a restore replaces them.
const test::DatabaseRows& OldServerRows()
{
    static const test::DatabaseRows rows {{"SinseiT13", {test::SampleRows().at("SinseiT13")[1]}},
        {"SinseiT32", {test::SampleRows().at("SinseiT32")[7]}}, {"CSConM", {test::SampleRows().at("CSConM")[0]}},
        {"Opcfg", {test::SampleRows().at("Opcfg")[1]}}};
    return rows;
}

class ServerBackupTest : public test::BackupFixture, public ::testing::WithParamInterface<BackupKind> {
protected:
    void SetUp() override
    {
        test::BackupFixture::SetUp();
        QString why;
        m_address = test::NewServerDatabase(&why);
        ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
    }

    JobPrompts agree()
    {
        JobPrompts prompts;
        prompts.confirm = [](const QString&) { return true; };
        return prompts;
    }

    // Backs the database up into backups/<name> as the kind under test; the path a restore takes.
    QString backUp(const QString& database, const QString& name)
    {
        BackupRequest request;
        request.directory = m_backupDir;
        request.folderName = name;
        request.kind = GetParam();
        request.databaseFolder = database;
        request.today = test::kBackupToday;
        const BackupResult result = BackupJob(request).run(agree());
        EXPECT_EQ(result.outcome, BackupOutcome::Done) << result.message.text.toStdString();
        const QString folder = m_backupDir + name + QLatin1Char('/');
        switch (GetParam()) {
        case BackupKind::Folder:
            return folder;
        case BackupKind::Lzh:
            return folder + name + QStringLiteral(".LZH");
        case BackupKind::Cab:
            return folder + name + QStringLiteral(".CAB");
        }
        return {};
    }

    RestoreResult restore(RestoreRequest request)
    {
        RestoreJob job(std::move(request));
        const RestoreResult result
            = GetParam() == BackupKind::Folder ? job.fromFolder(agree()) : job.fromArchive(agree());
        job.finish(result);
        return result;
    }

    // A restore into the server. The database-use hold of this build cannot hold a server's
    // address yet, so the test holds it for the job.
    RestoreRequest intoServer(const QString& backup, DatabaseUse hold = DatabaseUse::Held) const
    {
        RestoreRequest request(backup, m_address);
        request.holdAlone = [hold] { return hold; };
        return request;
    }

    QString m_address;
};

TEST_P(ServerBackupTest, ABackupOfAServerRestoresIntoAFolder)
{
    test::WriteDatabase(m_address, test::SampleRows());
    const QString backup = backUp(m_address, QStringLiteral("BAK_S"));
    // The backup folder holds what a folder's backup holds: the table files, or the one archive.
    QStringList files;
    for (const auto& [name, bytes] : test::TreeOf(m_backupDir + QStringLiteral("BAK_S")))
        files << name;
    const QString expected = GetParam() == BackupKind::Folder
        ? QStringLiteral("CSConM.dat Opcfg.dat SinseiT13.dat SinseiT32.dat")
        : QFileInfo(backup).fileName();
    EXPECT_EQ(files.join(QLatin1Char(' ')).toStdString(), expected.toStdString());
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("20260601"));

    const RestoreResult restored = restore(RestoreRequest(backup, m_db));
    ASSERT_EQ(restored.outcome, RestoreOutcome::Done) << restored.messages.front().text.toStdString();
    EXPECT_EQ(test::ReadAllRows(m_db), RestoredSample());
    // The server is only read.
    EXPECT_EQ(test::ReadAllRows(m_address), test::SampleRows());
}

TEST_P(ServerBackupTest, ABackupOfAFolderRestoresIntoAServerReplacingItsRows)
{
    const QString source = path(QStringLiteral("office/RivolaDB/"));
    test::WriteDatabase(source, test::SampleRows());
    const QString backup = backUp(source, QStringLiteral("BAK_F"));
    test::WriteDatabase(m_address, OldServerRows());

    const RestoreResult restored = restore(intoServer(backup));
    ASSERT_EQ(restored.outcome, RestoreOutcome::Done) << restored.messages.front().text.toStdString();
    EXPECT_EQ(restored.messages, std::vector<JobMessage> {kRestored});
    EXPECT_EQ(test::ReadAllRows(m_address), RestoredSample());
    // Nothing is left beside the database folder of this PC: a server's restore needs no safety copy.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))));
}

TEST_P(ServerBackupTest, ARestoreIntoAServerThatFailsMidwayOrFindsItInUseLeavesItsRows)
{
    const QString source = path(QStringLiteral("office/RivolaDB/"));
    test::WriteDatabase(source, test::SampleRows());
    const QString backup = backUp(source, QStringLiteral("BAK_F"));
    test::WriteDatabase(m_address, OldServerRows());
    const test::DatabaseRows before = test::ReadAllRows(m_address);

    // Another program uses the database: nothing is read from the backup or written.
    const RestoreResult inUse = restore(intoServer(backup, DatabaseUse::InUse));
    EXPECT_EQ(inUse.outcome, RestoreOutcome::InUse);
    EXPECT_EQ(inUse.messages, (std::vector<JobMessage> {{AskKind::Warning, DatabaseInUseMessage(), AskButtons::Ok}}));
    EXPECT_EQ(test::ReadAllRows(m_address), before);

    // The server refuses the last history row, after the case table's rows were replaced in the
    // same transaction.
    ASSERT_EQ(test::RunAsSuperuser(m_address,
                  QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.\"SEQ\" = -32768 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$")),
        QString());
    ASSERT_EQ(test::RunAsSuperuser(m_address,
                  QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"SinseiT32\" FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse()")),
        QString());
    const RestoreResult failed = restore(intoServer(backup));
    EXPECT_EQ(failed.outcome, RestoreOutcome::RestoreFailed);
    ASSERT_EQ(failed.messages.size(), 2U);
    EXPECT_TRUE(failed.messages[0].text.contains(m_address)) << failed.messages[0].text.toStdString();
    EXPECT_EQ(failed.messages[1].text,
        GetParam() == BackupKind::Folder ? kFolderRestoreFailed.text : RestoreFailedArchiveMessage());
    EXPECT_EQ(test::ReadAllRows(m_address), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerBackupTest,
    ::testing::Values(BackupKind::Folder, BackupKind::Lzh, BackupKind::Cab),
    [](const ::testing::TestParamInfo<BackupKind>& info) {
        return std::string(info.param == BackupKind::Folder ? "Folder" : info.param == BackupKind::Lzh ? "Lzh" : "Cab");
    });

} // namespace
} // namespace rivola
