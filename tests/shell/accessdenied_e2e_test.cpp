#include "db/ensuretables.h"
#include "tests/support/testpaths.h"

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

// The program runs as an ordinary user, so folder permissions stop it (the superuser would pass
// them): as "nobody" when the tests run as root.
class UnprivilegedRun {
public:
    explicit UnprivilegedRun(const QString& root)
        : m_root(root)
    {
        for (const char* name : {"home", "config", "runtime"}) {
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name));
            QFile::setPermissions(
                root + QLatin1Char('/') + QLatin1String(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther);
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), root});
    }

    // Starts the program and waits up to waitMs for it to end; returns the process (running or not).
    std::unique_ptr<QProcess> start(const QString& program, const QString& askLog, const QString& answers)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
        environment.insert(QStringLiteral("RIVOLA_ASK_ANSWERS"), answers);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        if (::geteuid() == 0) {
            process->start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                    program});
        } else {
            process->start(program, {});
        }
        process->waitForStarted(10000);
        return process;
    }

private:
    QString m_root;
};

TEST(AccessDeniedEndToEndTest, AnUnreadableDatabaseFolderEndsTheProgramAndTheNextStartWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    const QString database = programFolder + QStringLiteral("/RivolaDB/");
    ASSERT_TRUE(QDir().mkpath(database));
    EnsureTables(database);
    test::WriteFile(programFolder + QStringLiteral("/DBPath.ini"),
        (QStringLiteral("[DBISAM]\nDBISAMDatabase1=") + database + QLatin1Char('\n')).toUtf8());
    const QString askLog = dir.filePath(QStringLiteral("ask.log"));
    test::WriteFile(askLog, QByteArray());
    UnprivilegedRun run(dir.path());

    ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::Permissions()));
    auto denied = run.start(program, askLog, QStringLiteral("ok,ok"));
    ASSERT_TRUE(denied->waitForFinished(30000));
    EXPECT_EQ(denied->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(denied->exitCode(), 0);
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
    auto next = run.start(program, askLog, QString());
    EXPECT_FALSE(next->waitForFinished(3000)) << "the next start ended by itself";
    EXPECT_EQ(test::AskLogLines(askLog).size(), 2);
    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(next->waitForFinished(20000));
    EXPECT_EQ(next->exitCode(), 0);
}

} // namespace
} // namespace rivola
