/*
 * Runs end-to-end tests that start a copy of the program in a place where its database cannot be
 * set up, then read the ask log to check what it reported, that it ended normally and what it left
 * behind. Each ask log line holds a kind, the offered answers and the text, separated by tabs.
 * Answers to the messages are given in order through the answers string, so a test can decline to
 * end the program and still expect it to end.
 */
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"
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
    // Makes the program folder unwritable, so creating the database folder inside it fails.
    ASSERT_TRUE(test::SetFolderWritable(programFolder, false));

    QProcess process;
    // "ok,no" answers the folder message with ok and the follow-up question with no.
    ASSERT_TRUE(test::StartUnprivilegedProgram(process, dir.path(), program, askLog, QStringLiteral("ok,no")));
    const bool ended = process.waitForFinished(30000);
    if (!ended)
        process.kill();
    // Writability is restored before any assertion can return early, so the temporary directory
    // can still be removed.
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

// The program started on a database server it cannot use: each shows what the start-up says
// through the error reporting, naming the server, and ends without making a folder.
TEST(StartUpFailureEndToEndTest, AServerThatCannotBeUsedIsReportedByNameAndTheProgramEnds)
{
    QString why;
    const QString address = test::NewServerDatabase(&why);
    ASSERT_FALSE(address.isEmpty()) << why.toStdString();
    // "postgresql:///DATABASE?host=FOLDER&user=SUPERUSER"
    const QString database = address.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), 3);
    const QString host
        = address.section(QLatin1Char('?'), 1).section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
    // The first case's address with the password left out, which is how the program is expected to
    // name that server.
    const QString refused = QStringLiteral("postgresql://nosuchrole@/%1?host=%2").arg(database, host);
    struct Case {
        const char* what;
        QString chosen;
        const char* answers;
        QStringList shown; // the messages, as the ask log has them
    } const cases[] = {
        {"a refused login, its password written into the address",
            QStringLiteral("postgresql://nosuchrole:topsecret@/%1?host=%2").arg(database, host), "ok,no",
            {QStringLiteral("error\tok\tデータベースサーバー「") + refused
                    + QStringLiteral(
                        "」への接続が拒否されました。\\nユーザー名、パスワード、データベース名と接続の許可を"
                        "確認して下さい。"),
                QStringLiteral("error\tyes,no\t処理の継続が不可能なエラーが発生しました。")}},
        {"a server that cannot be reached, answered with Cancel",
            QStringLiteral("postgresql:///%1?host=/nonexistent-rivola-socket&user=rivola").arg(database), "cancel",
            {QStringLiteral(
                "error\tyes,cancel\tプログラムが【データベースフォルダ】がある「ドライブ」を確認できないため"
                "処理できません。")}},
    };
    // The counter gives each case its own file name, so no case meets another's instance.
    int n = 0;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
        const QString program
            = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1-server%1").arg(n++));
        // Points the program at the case's server address instead of a folder, through the
        // DBISAMDatabase1 entry, with CRLF line ends.
        test::WriteFile(programFolder + QStringLiteral("/DBPath.ini"),
            (QStringLiteral("[DBISAM]\r\nDBISAMDatabase1=") + c.chosen + QStringLiteral("\r\n")).toUtf8());
        const QString askLog = dir.filePath(QStringLiteral("ask.log"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the run away from the user's own configuration by placing it inside the temporary
        // directory.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
        environment.insert(QStringLiteral("RIVOLA_ASK_ANSWERS"), QString::fromLatin1(c.answers));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        // Allows more time than the folder test, since these starts try to reach a server.
        const bool ended = process.waitForFinished(60000);
        if (!ended)
            process.kill();
        ASSERT_TRUE(ended) << c.what << ": the program went on";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.what;

        const QStringList shown = test::AskLogLines(askLog);
        ASSERT_EQ(shown.size(), c.shown.size()) << c.what << ": " << shown.join(QLatin1Char('|')).toStdString();
        // Only prefixes are compared, because text may follow the expected start of a message.
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.shown[i])) << c.what << ": " << shown[i].toStdString();
        // The password from the first case's address must appear in no message.
        EXPECT_FALSE(shown.join(QLatin1Char('|')).contains(QStringLiteral("topsecret"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("/RivolaDB"))) << c.what;
    }
}

} // namespace
} // namespace rivola
