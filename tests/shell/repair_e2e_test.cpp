#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "shell/singleinstance.h"
#include "tests/shell/instancewait.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace rivola {
namespace {

// Starts the installed program, lets it come up, then closes it the way the updater does.
void runOnce(const QString& program, const QString& askLog)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(test::WaitUntilListening(QStringLiteral("Rivola1")));
    QThread::msleep(500); // the first showing fills the list and registers the PC
    EXPECT_EQ(SingleInstance::Request(QStringLiteral("Rivola1"), QStringLiteral("close")), QStringLiteral("closed"));
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one quarantine folder of a database folder.
QString quarantineIn(const QString& database)
{
    const QStringList folders = QDir(database).entryList({QStringLiteral("Quarantine-*")}, QDir::Dirs);
    EXPECT_EQ(folders.size(), 1) << folders.join(QLatin1Char(' ')).toStdString();
    return folders.isEmpty() ? QString() : database + folders[0];
}

// The line the repair message ends with, as the message log writes it.
QString recoveredLine(const QString& count, const QString& quarantine)
{
    return QStringLiteral("\\n読み取れた ") + count + QStringLiteral(" 件のデータを復元しました。破損したファイルは「")
        + QDir::toNativeSeparators(quarantine) + QStringLiteral("」に保管しました。");
}

// Each test installs the program in a temporary folder of its own; the first start makes the
// database folder.
class RepairEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
        program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
        database = programFolder + QStringLiteral("/RivolaDB/");
        askLog = dir.filePath(QStringLiteral("ask.log"));
    }

    QTemporaryDir dir;
    QString program;
    QString database;
    QString askLog;
};

TEST_F(RepairEndToEndTest, AGarbageHistoryTableIsQuarantinedAndRecreatedOnStart)
{
    runOnce(program, askLog); // the first start builds the database
    ASSERT_EQ(test::AskLogLines(askLog), QStringList());
    for (int seq : {0, 1}) {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = "債権者" + std::to_string(seq);
        SaveCase(database, attributes, {T_RIREKI_REC {40000, 0, 100000, 0, 180000}});
    }
    const QByteArray garbage(8192, '\x5a');
    test::WriteFile(database + QStringLiteral("SinseiT32.dat"), garbage);

    runOnce(program, askLog);
    const QStringList shown = test::AskLogLines(askLog);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("information\tok\t"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\\n該当ファイルを再作成します。") + recoveredLine(QStringLiteral("0"), quarantineIn(database))))
        << shown[0].toStdString();

    // Every case is still there; nothing of the history could be read.
    const std::vector<CaseListEntry> cases = ListCases(database);
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].GYOSYA_NAME, QStringLiteral("債権者0"));
    EXPECT_EQ(cases[1].rows, 0);

    // The damaged file waits in quarantine, byte for byte.
    EXPECT_EQ(readFile(quarantineIn(database) + QStringLiteral("/SinseiT32.dat")), garbage);

    // The start after that is quiet.
    runOnce(program, askLog);
    EXPECT_EQ(test::AskLogLines(askLog).size(), 1);
}

// Ten thousand cases, one page of their table overwritten: the start reports the damage once,
// rebuilds the table from every case still readable, and lists them.
TEST_F(RepairEndToEndTest, TenThousandCasesWithOneDamagedPageKeepEveryReadableCase)
{
    runOnce(program, askLog);
    {
        Database folder(database);
        Table cases(folder, TableName::SinseiT13());
        cases.open();
        cases.appendRows(10000, [&](std::int64_t i) {
            cases.setInteger(QStringLiteral("CODE"), 9999);
            cases.setInteger(QStringLiteral("SEQ"), i);
            cases.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者") + QString::number(i));
            cases.setString(QStringLiteral("NAME"), QStringLiteral("債務者") + QString::number(i * 7));
        });
    }
    const QString file = database + QStringLiteral("SinseiT13.dat");
    QByteArray damaged = readFile(file);
    const qsizetype pages = damaged.size() / 4096;
    ASSERT_GT(pages, 50);
    damaged.replace(pages / 2 * 4096, 4096, QByteArray(4096, '\xff'));
    test::WriteFile(file, damaged);

    runOnce(program, askLog);
    const std::vector<CaseListEntry> cases = ListCases(database);
    EXPECT_GE(cases.size(), 9900u);
    EXPECT_LT(cases.size(), 10000u);
    for (const CaseListEntry& entry : cases) {
        EXPECT_EQ(entry.GYOSYA_NAME, QStringLiteral("債権者") + QString::number(entry.SEQ));
        EXPECT_EQ(entry.NAME, QStringLiteral("債務者") + QString::number(entry.SEQ * 7));
    }
    QString count = QString::number(cases.size());
    count.insert(count.size() - 3, QLatin1Char(','));
    const QStringList shown = test::AskLogLines(askLog);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("information\tok\t"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\\n該当ファイルを再作成します。") + recoveredLine(count, quarantineIn(database))))
        << shown[0].toStdString();
    EXPECT_EQ(readFile(quarantineIn(database) + QStringLiteral("/SinseiT13.dat")), damaged);

    runOnce(program, askLog);
    EXPECT_EQ(test::AskLogLines(askLog).size(), 1);
}

// A damaged table whose file the program may not move or delete (a shared folder where only the
// file's owner may): the program says so once and ends; it does not repair and report in a loop.
TEST_F(RepairEndToEndTest, ADamagedTableThatCannotBeMovedIsToldOnceAndTheProgramEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give the damaged file to another user";
    runOnce(program, askLog);
    const QString file = database + QStringLiteral("SinseiT32.dat");
    const QByteArray garbage(8192, '\x5a');
    test::WriteFile(file, garbage);
    test::WriteFile(askLog, QByteArray());

    // Everything belongs to "nobody", who runs the program, except the damaged file; the folder
    // is open to all and sticky, so only the file's owner may move it.
    ASSERT_TRUE(test::PrepareUnprivilegedRoot(dir.path()));
    ASSERT_EQ(::chown(QFile::encodeName(database).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 01777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);

    QProcess process;
    ASSERT_TRUE(test::StartUnprivilegedProgram(process, dir.path(), program, askLog));
    const bool ended = process.waitForFinished(30000);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const QStringList shown = test::AskLogLines(askLog);
    ASSERT_EQ(shown.size(), 1) << shown.mid(0, 3).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("error\tok\t"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\\n該当ファイルを移動できないため、再作成できませんでした。\\n"
                       "【データベースフォルダ】のアクセス権を確認してから、プログラムを再起動して下さい。")))
        << shown[0].toStdString();
    EXPECT_EQ(readFile(file), garbage);
    EXPECT_EQ(QDir(database).entryList(
                  {QStringLiteral("Quarantine-*"), QStringLiteral("*_repair*")}, QDir::Dirs | QDir::Files),
        QStringList());
}

} // namespace
} // namespace rivola
