/*
 * Starts real copies of the program under a file name of their own for each test, and checks
 * single-instance behaviour in three ways: the ask log, the marker file at
 * SingleInstance::MarkerPathFor(name), and the replies to SingleInstance::Request. ProgramRun owns
 * each child process and kills any copy still running when it goes out of scope, so a failed
 * assertion leaves no stray instance. TearDown removes the marker for the same reason. Each test
 * waits with WaitUntilListening before it starts a second copy or sends a request, so the first
 * copy is known to be up before anything relies on it.
 */
#include "shell/singleinstance.h"
#include "tests/shell/instancewait.h"
#include "tests/support/testpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace rivola {
namespace {

// Runs a copy of the main program with its messages written to a log instead of shown.
class ProgramRun {
public:
    // Only RIVOLA_ASK_LOG is added to a copy of the system environment, so the child keeps
    // everything else. ForwardedChannels sends the child's output into the test's own. The result
    // of waitForStarted is not checked, so a failed start shows up later as a failed wait.
    ProgramRun(const QString& program, const QString& askLog)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    // Only a copy that is still running is killed, so one that already ended after a close request
    // is left alone. The wait collects the killed process before the QProcess is destroyed.
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A copy of its own per test, so tests never meet each other's instances.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name is used both for the copy's file name and for MarkerPathFor, so a test named X
        // works with "Rivola1-X" throughout.
        name = QStringLiteral("Rivola1-") + QString::fromLatin1(info->name());
        program = test::CopyProgram(QStringLiteral("Rivola1"), m_dir.filePath(QStringLiteral("Kestrum/Rivola")), name);
        askLog = m_dir.filePath(QStringLiteral("ask.log"));
    }
    // Removes a marker left behind when a test fails before the program ends itself, so a later
    // run under the same name does not start from it.
    void TearDown() override { QFile::remove(SingleInstance::MarkerPathFor(name)); }

    QString name, program, askLog;

private:
    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, ASecondStartWarnsAndLeavesTheFirstRunning)
{
    ProgramRun first(program, askLog);
    ASSERT_TRUE(test::WaitUntilListening(name));
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));

    // Started only after the first copy is listening, so this copy meets a running instance and is
    // expected to end with code 0 after writing exactly one warning line.
    ProgramRun second(program, askLog);
    ASSERT_TRUE(second.process().waitForFinished(20000));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(
        test::AskLogLines(askLog), QStringList {QStringLiteral("warning\tok\t「Rivola」は、既に起動されています。")});
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));

    // The updater's way to end it: close as the user would, answered once handled.
    EXPECT_EQ(SingleInstance::Request(name, QStringLiteral("close")), QStringLiteral("closed"));
    ASSERT_TRUE(first.process().waitForFinished(20000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));
}

TEST_F(SingleInstanceTest, AfterAKillTheNextStartReportsItOnceAndTheOneAfterRuns)
{
    {
        ProgramRun killed(program, askLog);
        ASSERT_TRUE(test::WaitUntilListening(name));
        killed.process().kill();
        ASSERT_TRUE(killed.process().waitForFinished(10000));
    }
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));

    // There is no WaitUntilListening here: this copy finds the stale marker, reports it, removes
    // it and ends instead of staying up.
    ProgramRun reporting(program, askLog);
    ASSERT_TRUE(reporting.process().waitForFinished(20000));
    EXPECT_EQ(test::AskLogLines(askLog),
        QStringList {QStringLiteral("warning\tok\t前回正常終了されなかったため起動できませんでした。"
                                    "再度このプログラムを起動して下さい。")});
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));

    ProgramRun next(program, askLog);
    ASSERT_TRUE(test::WaitUntilListening(name));
    // Still one line, so the start after the report added no message of its own.
    EXPECT_EQ(test::AskLogLines(askLog).size(), 1);
    EXPECT_EQ(SingleInstance::Request(name, QStringLiteral("close")), QStringLiteral("closed"));
    ASSERT_TRUE(next.process().waitForFinished(20000));
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::MarkerPathFor(name)));
}

TEST_F(SingleInstanceTest, CopiesUnderDifferentFileNamesRunSideBySide)
{
    const QString otherName = name + QStringLiteral("-copy");
    // The copy sits in the same folder under another file name, and the file name alone keeps the
    // two instances apart.
    const QString other = QFileInfo(program).absolutePath() + QLatin1Char('/') + otherName;
    ASSERT_TRUE(QFile::copy(program, other));

    ProgramRun first(program, askLog);
    ProgramRun second(other, askLog);
    ASSERT_TRUE(test::WaitUntilListening(name));
    ASSERT_TRUE(test::WaitUntilListening(otherName));
    // An empty log means neither start reported the other as already running.
    EXPECT_EQ(test::AskLogLines(askLog), QStringList());

    EXPECT_EQ(SingleInstance::Request(name, QStringLiteral("show")), QStringLiteral("shown"));
    EXPECT_EQ(SingleInstance::Request(name, QStringLiteral("close")), QStringLiteral("closed"));
    EXPECT_EQ(SingleInstance::Request(otherName, QStringLiteral("close")), QStringLiteral("closed"));
    EXPECT_TRUE(first.process().waitForFinished(20000));
    EXPECT_TRUE(second.process().waitForFinished(20000));
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::MarkerPathFor(otherName)));
}

TEST(SingleInstanceNoServerTest, ARequestToNoInstanceGetsNoAnswer)
{
    // Nothing listens under this name, so Request is expected to give an empty string.
    EXPECT_EQ(SingleInstance::Request(QStringLiteral("NotRunning"), QStringLiteral("close"), 200), QString());
}

} // namespace
} // namespace rivola
