/*
 * Runs the real program as an ordinary user, copied into a temporary program folder, against a
 * database folder that has no permissions. The program must show the access-denied message and
 * then the offer to switch to this PC's folder, take OK for both, delete DBPath.ini and exit with
 * code 0. After the permissions are given back, a second start must keep running and show no new
 * message until SIGTERM ends it. The ask log gets one line for each message shown: its kind, its
 * buttons and its text.
 */
#include "db/ensuretables.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace rivola {
namespace {

TEST(AccessDeniedEndToEndTest, AnUnreadableDatabaseFolderEndsTheProgramAndTheNextStartWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    const QString database = programFolder + QStringLiteral("/RivolaDB/");
    ASSERT_TRUE(QDir().mkpath(database));
    EnsureTables(database);
    // DBPath.ini points the program at the prepared database folder.
    test::WriteFile(programFolder + QStringLiteral("/DBPath.ini"),
        (QStringLiteral("[DBISAM]\nDBISAMDatabase1=") + database + QLatin1Char('\n')).toUtf8());
    const QString askLog = dir.filePath(QStringLiteral("ask.log"));
    test::WriteFile(askLog, QByteArray());
    // The program runs as an ordinary user, so folder permissions stop it (the superuser would pass
    // them).
    ASSERT_TRUE(test::PrepareUnprivilegedRoot(dir.path()));

    // With no permissions at all, the unprivileged program can neither list nor open the folder.
    ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::Permissions()));
    QProcess denied;
    // The scripted answers "ok,ok" answer the two messages in turn.
    test::StartUnprivilegedProgram(denied, dir.path(), program, askLog, QStringLiteral("ok,ok"));
    ASSERT_TRUE(denied.waitForFinished(30000));
    EXPECT_EQ(denied.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(denied.exitCode(), 0);
    const QStringList shown = test::AskLogLines(askLog);
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("plain\tok\t【データベースフォルダ】へのアクセスが拒否されました。")))
        << shown[0].toStdString();
    EXPECT_EQ(
        shown[1], QStringLiteral("information\tok,cancel\tデータベースフォルダを【このコンピュータ】に変更しますか？"));
    // OK: this PC goes back to its own database folder at the next start.
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("/DBPath.ini")));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("runtime"))).entryList(QDir::Files), QStringList());

    ASSERT_TRUE(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess next;
    test::StartUnprivilegedProgram(next, dir.path(), program, askLog);
    // A start that works waits for the user, so it must still be running after 3 seconds.
    EXPECT_FALSE(next.waitForFinished(3000)) << "the next start ended by itself";
    // Still 2 lines: the second start showed no message.
    EXPECT_EQ(test::AskLogLines(askLog).size(), 2);
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    // SIGTERM ends it normally, with exit code 0.
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
}

} // namespace
} // namespace rivola
