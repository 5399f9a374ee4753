#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// The program cannot make its database folder (its own folder is read-only for the user who runs
// it): the message names the folder, and the program ends even when the user declines to end it,
// since there is no database to go on with.
TEST(StartUpFailureEndToEndTest, AFolderThatCannotBeMadeIsReportedAndTheProgramEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    const QString askLog = dir.filePath(QStringLiteral("ask.log"));
    test::WriteFile(askLog, QByteArray());
    ASSERT_TRUE(test::PrepareUnprivilegedRoot(dir.path()));
    ASSERT_TRUE(test::SetFolderWritable(programFolder, false));

    QProcess process;
    ASSERT_TRUE(test::StartUnprivilegedProgram(process, dir.path(), program, askLog, QStringLiteral("ok,no")));
    const bool ended = process.waitForFinished(30000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(test::SetFolderWritable(programFolder, true));
    ASSERT_TRUE(ended) << "the program went on after the failed start-up";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const QStringList shown = test::AskLogLines(askLog);
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown[0],
        QStringLiteral("error\tok\tデータベースフォルダ「") + programFolder
            + QStringLiteral(
                "/RivolaDB/」を作成できません。\\nフォルダのアクセス権とディスクの空き容量を確認して下さい。"));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("error\tyes,no\t処理の継続が不可能なエラーが発生しました。")))
        << shown[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("/RivolaDB")));
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("/DBPath.ini")));
    // The instance marker went with the orderly end.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("runtime"))).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace rivola
