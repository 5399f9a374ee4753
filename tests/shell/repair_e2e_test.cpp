#include "db/casestore.h"
#include "shell/singleinstance.h"
#include "tests/shell/instancewait.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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

TEST(RepairEndToEndTest, AGarbageHistoryTableIsQuarantinedAndRecreatedOnStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    const QString database = programFolder + QStringLiteral("/RivolaDB/");
    const QString askLog = dir.filePath(QStringLiteral("ask.log"));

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
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\\n該当ファイルを再作成します。"))) << shown[0].toStdString();

    // Every case is still there, its history gone with the damaged table.
    const std::vector<CaseListEntry> cases = ListCases(database);
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].GYOSYA_NAME, QStringLiteral("債権者0"));
    EXPECT_EQ(cases[1].rows, 0);

    // The damaged file waits in quarantine, byte for byte.
    const QStringList quarantine = QDir(database).entryList({QStringLiteral("Quarantine-*")}, QDir::Dirs);
    ASSERT_EQ(quarantine.size(), 1);
    QFile kept(database + quarantine[0] + QStringLiteral("/SinseiT32.dat"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);

    // The start after that is quiet.
    runOnce(program, askLog);
    EXPECT_EQ(test::AskLogLines(askLog).size(), 1);
}

} // namespace
} // namespace rivola
