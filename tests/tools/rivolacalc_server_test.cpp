// rivola-calc's database commands given a database server's address, and --copy-to between a folder
// and a server.
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tablerows.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Every test drives the tool through this helper; the exitCode, out and err of the result are what
// the assertions check.
test::ProgramOutput runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

// Puts "--db <database>" before the command, so Db(x, {"--list"}) gives "--db", x, "--list"; the
// database may be a folder path or a server address.
QStringList Db(const QString& database, const QStringList& command)
{
    return QStringList {QStringLiteral("--db"), database} + command;
}

// Each test gets a fresh temporary folder for case files, backups and folder databases, plus a new
// server database whose address is kept in m_address.
class RivolaCalcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        QString why;
        m_address = test::NewServerDatabase(&why);
        // An empty address means no server database was made; why carries the reason into the
        // failure message.
        ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_address;
};

// The commands of a folder work the same on a server: a case saved there is listed, loaded,
// duplicated and backed up, and the backup restores into a folder.
TEST_F(RivolaCalcServerTest, EveryCaseCommandAndTheBackupWorkOnAServersAddress)
{
    EnsureTables(m_address);
    const QString caseFile = path(QStringLiteral("case.json"));
    // The case has two history rows, which is the count at the end of each --list line below.
    test::WriteFile(caseFile,
        QByteArray("{\"keisan_kind\": 0, \"syoniti_umu\": false, \"start_day\": null, \"start_kari\": 0, "
                   "\"hiki_riritu\": 0, \"kabarai_riritsu\": 5, \"seisan_kind\": 0, \"checkbox\": 0, "
                   "\"kabarai_houtei\": false, \"seireki\": false, \"biko\": \"\", "
                   "\"gyosya_name\": \"ｻﾝﾌﾟﾙ信販\", \"name\": \"架空 一郎\", \"riritsu\": 29.2, \"history\": ["
                   "{\"date\": \"2005-04-01\", \"kariire\": 300000, \"hensai\": 0, \"riritsu\": 29.2, \"seqno\": 1},"
                   "{\"date\": \"2005-05-01\", \"kariire\": 0, \"hensai\": 20000, \"riritsu\": 29.2, \"seqno\": 2}]}"));
    // --save prints the number given to the case; the first case on the empty server is 0, and the
    // duplicate of it becomes 1.
    const auto saved = runCalc(Db(m_address, {QStringLiteral("--save"), caseFile}));
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, QStringLiteral("0\n"));
    const auto duplicated = runCalc(Db(m_address, {QStringLiteral("--duplicate"), QStringLiteral("0")}));
    ASSERT_EQ(duplicated.exitCode, 0) << duplicated.err.toStdString();
    EXPECT_EQ(duplicated.out, QStringLiteral("1\n"));
    const auto list = runCalc(Db(m_address, {QStringLiteral("--list")}));
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    // Each line is the case number, the two name fields and the history count, separated by tabs;
    // the duplicate's names carry a suffix and keep the count of 2.
    EXPECT_EQ(list.out, QStringLiteral("0\tｻﾝﾌﾟﾙ信販\t架空 一郎\t2\n1\tｻﾝﾌﾟﾙ信販(コピー)\t架空 一郎(コピー)\t2\n"));
    const auto loaded = runCalc(Db(m_address, {QStringLiteral("--load"), QStringLiteral("0")}));
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    // --load prints the case as JSON text; finding the second history row's 20000 shows the
    // history came back with it.
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("\"hensai\": 20000"))) << loaded.out.toStdString();

    const auto backup = runCalc(Db(m_address, {QStringLiteral("--backup"), path(QStringLiteral("BAK_S.lzh"))}));
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_EQ(backup.out, QStringLiteral("保存が完了しました。\n"));
    const QString folder = path(QStringLiteral("RivolaDB/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EnsureTables(folder);
    // The archive is read from BAK_S/BAK_S.LZH, not the name given to --backup; the test relies on
    // the backup being found there.
    const auto restore = runCalc(Db(folder, {QStringLiteral("--restore"), path(QStringLiteral("BAK_S/BAK_S.LZH"))}));
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    // The folder's list equals the server's, so numbers, names and history counts all survive the
    // trip from server to folder.
    EXPECT_EQ(runCalc(Db(folder, {QStringLiteral("--list")})).out, list.out);
}

// A password written into the address is never shown; a server that cannot be reached is the
// storage's failure, named by its address.
TEST_F(RivolaCalcServerTest, AnAddressIsNamedWithoutItsPasswordAndAnUnreachableServerFails)
{
    EnsureTables(m_address);
    // The password is added as one more query parameter; the expected error names m_address
    // exactly, without it.
    const QString withPassword = m_address + QStringLiteral("&password=Secret123");
    const auto missing = runCalc(Db(withPassword, {QStringLiteral("--load"), QStringLiteral("7")}));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, QStringLiteral("rivola-calc: %1: no case 7\n").arg(m_address));

    // In PostgreSQL's URI form a host that is a path names a socket directory; nothing listens in
    // this one, so opening it fails.
    const QString nowhere
        = QStringLiteral("postgresql:///rivola?host=%1&password=Secret123").arg(path(QStringLiteral("no-server-here")));
    for (const QStringList& command : {QStringList {QStringLiteral("--list")},
             QStringList {QStringLiteral("--copy-to"), path(QStringLiteral("copy"))}}) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const auto failed = runCalc(Db(nowhere, command));
        // Both commands fail at opening the unreachable server, with exit code 1, nothing on
        // standard output, and an error that carries the connection failure and the engine's code
        // but never the password.
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.out.isEmpty());
        EXPECT_TRUE(failed.err.contains(QStringLiteral("に接続できません"))) << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(QStringLiteral("engine error 11010"))) << failed.err.toStdString();
        EXPECT_FALSE(failed.err.contains(QStringLiteral("Secret123"))) << failed.err.toStdString();
    }
    // The failed --copy-to leaves no target folder behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy"))));
}

TEST_F(RivolaCalcServerTest, CopyToMovesADatabaseEitherWayAndRefusesATargetWithRows)
{
    const QString folder = path(QStringLiteral("RivolaDB/"));
    test::WriteDatabase(folder, test::SampleRows());
    // Expected output of a copy: one line per table, its name and the rows copied, in this order.
    const QString everyTable = QStringLiteral("SinseiT13\t4\nSinseiT32\t302\nCSConM\t2\nOpcfg\t2\n");

    const auto in = runCalc(Db(folder, {QStringLiteral("--copy-to"), m_address}));
    ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
    EXPECT_EQ(in.out, everyTable);
    EXPECT_EQ(test::ReadAllRows(m_address), test::SampleRows());

    const QString back = path(QStringLiteral("moved/RivolaDB"));
    const auto out = runCalc(Db(m_address, {QStringLiteral("--copy-to"), back}));
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_EQ(out.out, everyTable);
    EXPECT_EQ(test::ReadAllRows(back), test::SampleRows());

    // The server holds rows now: a second copy into it changes nothing.
    const QString other = path(QStringLiteral("other/"));
    test::WriteDatabase(other, {{"SinseiT13", {test::SampleRows().at("SinseiT13")[0]}}});
    const auto refused = runCalc(Db(other, {QStringLiteral("--copy-to"), m_address}));
    // Exit code 3, and the error lists the target's row counts per table; afterwards the server
    // still holds exactly SampleRows.
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err,
        QStringLiteral("rivola-calc: %1: the database holds rows (SinseiT13: 4, SinseiT32: 302, CSConM: 2, Opcfg: 2); "
                       "nothing was copied. Give --replace to replace them with the source's.\n")
            .arg(m_address));
    EXPECT_EQ(test::ReadAllRows(m_address), test::SampleRows());

    // Asked for, the rows of a folder are replaced.
    const auto replaced = runCalc(Db(other, {QStringLiteral("--copy-to"), back, QStringLiteral("--replace")}));
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    // The counts are the source's, 1 row for SinseiT13 and 0 for the others, and back then reads
    // the same as other, so back's earlier rows in every table are gone.
    EXPECT_EQ(replaced.out, QStringLiteral("SinseiT13\t1\nSinseiT32\t0\nCSConM\t0\nOpcfg\t0\n"));
    EXPECT_EQ(test::ReadAllRows(back), test::ReadAllRows(other));

    // Each argument list is a usage error, exit code 2 with nothing printed: no --db, --replace
    // without --copy-to, --copy-to without a target, and --copy-to together with --list.
    for (const QStringList& arguments : {
             QStringList {QStringLiteral("--copy-to"), back},
             Db(other, {QStringLiteral("--replace"), QStringLiteral("--list")}),
             Db(other, {QStringLiteral("--copy-to")}),
             Db(other, {QStringLiteral("--copy-to"), back, QStringLiteral("--list")}),
         }) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const auto bad = runCalc(arguments);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.out.isEmpty());
    }
}

} // namespace
} // namespace rivola
