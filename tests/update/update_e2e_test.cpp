#include "platform/os/instancechannel.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/update/updatertestsupport.h"
#include "update/updaterwindow.h"
#include "update/versiontext.h"
#include "util/fileversion.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace rivola {
namespace {

using test::SignedSite;

const QString kConst = QStringLiteral("CONST");

bool listening(const QString& programFile)
{
    return InstanceRequest(programFile, QStringLiteral("ping"), 500) == QStringLiteral("unknown");
}

// Waits, serving the test's own servers meanwhile, until the condition holds.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The processes running the program file (found by their executable).
QList<qint64> processesOf(const QString& programPath)
{
    QList<qint64> found;
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == wanted)
            found << pid;
    }
    return found;
}

// A copy of a built program whose version block says newVersion (the same length as the old).
QByteArray WithVersion(const QString& programPath, const QString& oldVersion, const QString& newVersion)
{
    QFile file(programPath);
    if (!file.open(QIODevice::ReadOnly) || oldVersion.size() != newVersion.size())
        return {};
    QByteArray bytes = file.readAll();
    const QByteArray from = "\\FileVersion=" + oldVersion.toLatin1() + '\0';
    const qsizetype at = bytes.indexOf(from);
    if (at < 0)
        return {};
    bytes.replace(at, from.size(), "\\FileVersion=" + newVersion.toLatin1() + '\0');
    return bytes;
}

// The whole road of an update with the real programs: the running main program asks the update
// server, the user agrees and the updater starts and reads the site; the updater downloads the
// signed newer build, closes the running program, installs and starts the new one.
TEST(UpdateEndToEnd, ARunningProgramIsReplacedByTheSignedNewerBuild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola")) + QLatin1Char('/');
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    const QString updater = test::CopyProgram(QStringLiteral("RivolaUp"), programFolder, QStringLiteral("RivolaUp"));
    const QString oldVersion = FileVersionText(program);
    ASSERT_FALSE(oldVersion.isEmpty());
    QString newVersion = oldVersion;
    newVersion[newVersion.size() - 1] = QChar(newVersion.back().unicode() + 1);
    ASSERT_TRUE(VersionGreater(newVersion, oldVersion));

    // The download site offers the newer build; the update server says it exists.
    SignedSite site;
    const QByteArray newBuild = WithVersion(program, oldVersion, newVersion);
    ASSERT_FALSE(newBuild.isEmpty());
    site.publish(QStringLiteral("Rivola1"), newBuild);
    site.publish(QStringLiteral("Rivola1cfg.ini"),
        "[" + newVersion.toLatin1() + "]\n"
            + test::ManifestSection({{QStringLiteral("Rivola1"), newVersion, newBuild}}));
    QTcpServer updateServer;
    ASSERT_TRUE(updateServer.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    QObject::connect(&updateServer, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = updateServer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&request, socket, newVersion] {
            request += socket->readAll();
            socket->write("30#11#" + newVersion.toLatin1() + "#12#");
            socket->disconnectFromHost();
        });
    });
    test::WriteFile(programFolder + ProductInfoFileName(),
        "[UPDATE]\nHOST=127.0.0.1\nPORT=" + QByteArray::number(updateServer.serverPort())
            + "\nDOWNLOAD_BASE=" + site.base().toLatin1() + "\nPUBLIC_KEY=" + site.publicKey().toLatin1() + "\n");
    const QString appKey = AppKeyFor(oldVersion);
    Settings(appKey).deleteValue(kConst, QStringLiteral("UP_KAKUNIN_DAY"));
    Settings(VersionKey()).deleteValue(kConst, QStringLiteral("Version"));

    // The main program starts, checks, asks, and on "yes" starts the updater.
    const QString askLog = dir.filePath(QStringLiteral("ask.log"));
    QProcess main;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
    environment.insert(QStringLiteral("RIVOLA_ASK_ANSWERS"), QStringLiteral("yes"));
    main.setProcessEnvironment(environment);
    main.setProcessChannelMode(QProcess::ForwardedChannels);
    main.start(program, {});
    ASSERT_TRUE(main.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return listening(QStringLiteral("Rivola1")); }));
    ASSERT_TRUE(waitFor([&] { return !processesOf(updater).isEmpty(); }));
    EXPECT_TRUE(request.startsWith("3#01#")) << request.constData();
    EXPECT_TRUE(request.contains("#03#" + oldVersion.toLatin1() + "#04#")) << request.constData();
    EXPECT_EQ(test::AskLogLines(askLog),
        QStringList({QStringLiteral(
            "information\tyes,"
            "cancel\t最新版のプログラムがサーバーにあります。\\nプログラムのアップデートを行ないますか？")}));
    EXPECT_EQ(Settings(VersionKey()).readText(kConst, QStringLiteral("Version")), newVersion);
    EXPECT_EQ(Settings(VersionKey()).readText(kConst, QStringLiteral("NowVersion")), oldVersion);

    // The updater reads the site's configuration; closed without a download it records today.
    ASSERT_TRUE(waitFor(
        [&] { return site.server().requestLines().contains(QStringLiteral("GET /rivola/ftp/Rivola1cfg.ini")); }));
    QTest::qWait(300);
    for (qint64 pid : processesOf(updater))
        ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return processesOf(updater).isEmpty(); }));
    EXPECT_EQ(Settings(appKey).readInteger(kConst, QStringLiteral("UP_KAKUNIN_DAY"), 0), DayNumberToday());

    // The updater's window, driven here as its user would: download, then the install on close.
    UpdaterEnvironment env = ProgramUpdaterEnvironment();
    env.programFolder = programFolder;
    env.downloadBase = site.base();
    env.publicKey = site.publicKey();
    test::ScriptedAsker asker;
    {
        UpdaterWindow window(env);
        ASSERT_EQ(window.updateKinds(), int(UpdaterWindow::ProgramKind));
        window.show();
        window.SpeedButton1Click();
        EXPECT_EQ(window.downloadState(), UpdaterWindow::AllDownloaded) << window.logText().toStdString();
    }
    EXPECT_EQ(asker.texts(), std::vector<QString>({QStringLiteral("完了しました。")}));
    ASSERT_TRUE(main.waitForFinished(20000));
    EXPECT_EQ(main.exitCode(), 0);

    EXPECT_EQ(FileVersionText(program), newVersion);
    EXPECT_EQ(FileVersionText(programFolder + QStringLiteral("Rivola1.bak")), oldVersion);
    EXPECT_EQ(Settings(VersionKey()).readText(kConst, QStringLiteral("Version")), newVersion);

    // The new program runs; closed, it records its own version as the running one.
    ASSERT_TRUE(waitFor([&] { return listening(QStringLiteral("Rivola1")); }));
    EXPECT_EQ(InstanceRequest(QStringLiteral("Rivola1"), QStringLiteral("close")), QStringLiteral("closed"));
    ASSERT_TRUE(waitFor([&] { return processesOf(program).isEmpty(); }));
    EXPECT_EQ(Settings(VersionKey()).readText(kConst, QStringLiteral("NowVersion")), newVersion);
}

} // namespace
} // namespace rivola
