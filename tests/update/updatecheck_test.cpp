#include "db/ensuretables.h"
#include "db/location.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/scriptedasker.h"
#include "update/updatecheck.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kConst = QStringLiteral("CONST");
constexpr int kToday = 46000;
const QString kRunning = QStringLiteral("1.0.1.2");
const QString kQuestion
    = QStringLiteral("最新版のプログラムがサーバーにあります。\r\nプログラムのアップデートを行ないますか？");
const QString kLatestMessage = QStringLiteral("プログラムは最新バージョンです。");

TEST(UpdateRequest, CarriesTheKindTheInstallationCodeTheSystemAndTheVersionOnly)
{
    EXPECT_EQ(BuildUpdateRequest(123456, kRunning), QStringLiteral("3#01#123456#02#Rivola#03#1.0.1.2#04##05#"));
}

TEST(UpdateReply, CodeAndValueAreTakenBetweenTheMarkers)
{
    const struct {
        const char* reply;
        const char* code;
        const char* value;
    } cases[] = {
        {"31#11#1.0.1.3#12#", "31", "1.0.1.3"},
        {"30#11#2.0.0.0#12#\r\n", "30", "2.0.0.0"},
        {"30#11#2.0#12#tail#11#x#12#", "30", "2.0"},
        {"31#11#no end marker", "31", ""},
        {"31#12#x#11#", "31#12#x", ""}, // the end marker before the start
        {"#11#1.0#12#", "", "1.0"},
        {"garbage", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const UpdateReply reply = ParseUpdateReply(QString::fromUtf8(c.reply));
        EXPECT_EQ(reply.code, QString::fromUtf8(c.code)) << c.reply;
        EXPECT_EQ(reply.value, QString::fromUtf8(c.value)) << c.reply;
    }
}

TEST(UpdateReply, LineBreaksBecomeCrLf)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\r\r\n\n", "\r\n\r\n\r\n\r\n"},
        {"a\r", "a\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseLineBreaks(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// An update server on 127.0.0.1 that answers each connection with a script: parts of the reply,
// each after its pause, then it closes (or keeps the connection open).
class ScriptedUpdateServer : public QObject {
public:
    struct Part {
        int pauseMs;
        QByteArray bytes;
    };
    ScriptedUpdateServer(std::vector<Part> parts, bool closeAtEnd = true)
        : m_parts(std::move(parts))
        , m_closeAtEnd(closeAtEnd)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_request += socket->readAll(); });
            int at = 0;
            for (const Part& part : m_parts) {
                at += part.pauseMs;
                QTimer::singleShot(at, socket, [socket, bytes = part.bytes] { socket->write(bytes); });
            }
            if (m_closeAtEnd)
                QTimer::singleShot(at + 20, socket, [socket] { socket->disconnectFromHost(); });
        });
    }
    int port() const { return m_server.serverPort(); }
    QByteArray request() const { return m_request; }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    std::vector<Part> m_parts;
    bool m_closeAtEnd;
    QByteArray m_request;
    int m_connections = 0;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        Settings(AppKey()).deleteValue(kConst, QStringLiteral("UP_KAKUNIN_DAY"));
        SetIsClient(false);
    }

    UpdateCheckEnvironment environment(int port)
    {
        UpdateCheckEnvironment env;
        env.runningVersion = kRunning;
        env.today = [] { return kToday; };
        env.isClient = [this] { return m_client; };
        env.installationCode = [] { return 4242; };
        env.startUpdater = [this] { ++m_updaterStarts; };
        env.host = QStringLiteral("127.0.0.1");
        env.port = port;
        env.times.firstDataMs = 3000;
        return env;
    }

    // Waits until the last worker of the check has ended (and its reply, if any, is handled).
    static void waitForWorker(UpdateCheck& check)
    {
        QPointer<TBlockingClient> worker = check.lastWorker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull() || worker->isFinished(); }, 30000));
        QTest::qWait(20); // the queued deletion and any queued call
    }

    static int checkDay() { return Settings(AppKey()).readInteger(kConst, QStringLiteral("UP_KAKUNIN_DAY"), 0); }
    static void setCheckDay(int day) { Settings(AppKey()).writeInteger(kConst, QStringLiteral("UP_KAKUNIN_DAY"), day); }
    static QString version(const char* name)
    {
        return Settings(VersionKey()).readText(kConst, QString::fromLatin1(name), QStringLiteral("(none)"));
    }
    static void setVersion(const char* name, const QString& value)
    {
        Settings(VersionKey()).writeText(kConst, QString::fromLatin1(name), value);
    }

    QTemporaryDir m_dir;
    bool m_client = false;
    int m_updaterStarts = 0;
};

TEST_F(UpdateCheckTest, RepliesOfTheServerAreActedOn)
{
    const struct {
        const char* what;
        const char* reply;
        std::vector<AskAnswer> answers;
        const char* version; // "Version" afterwards
        int checkDay;
        int updaterStarts;
        bool asked;
    } cases[] = {
        {"current", "31#11#1.0.1.2#12#", {}, "1.0.1.2", kToday, 0, false},
        {"newer, the user agrees", "30#11#1.0.1.3#12#", {AskAnswer::Yes}, "1.0.1.3", 100, 1, true},
        {"newer, the user cancels", "30#11#1.0.1.3#12#", {AskAnswer::Cancel}, "1.0.1.3", kToday, 0, true},
        {"unknown code", "32#11#9.9#12#", {}, "(none)", 100, 0, false},
        {"garbage", "<html>busy</html>", {}, "(none)", 100, 0, false},
        {"empty", "", {}, "(none)", 100, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        m_updaterStarts = 0;
        setCheckDay(100);
        test::ScriptedAsker asker;
        for (AskAnswer answer : c.answers)
            asker.answer(answer);
        UpdateCheck check(environment(1));
        check.HandleReply(QString::fromUtf8(c.reply));
        EXPECT_EQ(version("Version"), QString::fromUtf8(c.version)) << c.what;
        EXPECT_EQ(checkDay(), c.checkDay) << c.what;
        EXPECT_EQ(m_updaterStarts, c.updaterStarts) << c.what;
        EXPECT_EQ(asker.texts(), c.asked ? std::vector<QString> {kQuestion} : std::vector<QString> {}) << c.what;
        if (c.asked) {
            EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
            EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesCancel);
        }
    }
}

TEST_F(UpdateCheckTest, TheAutomaticCheckRunsOnlyAfterTheCheckDayWhenSwitchedOn)
{
    const struct {
        const char* what;
        int checkDay;
        const char* updateKanri; // nullptr: not set
        bool client;
        bool sends;
    } cases[] = {
        {"check day is today", kToday, nullptr, false, false},
        {"check day was yesterday", kToday - 1, nullptr, false, true},
        {"never checked", 0, nullptr, false, true},
        {"check day in the future (after a socket error)", kToday + 10, nullptr, false, false},
        {"switched off", kToday - 1, "YES", false, false},
        {"any text but NO switches it off", kToday - 1, "no", false, false},
        {"explicitly on", kToday - 1, "NO", false, true},
        {"client PC", kToday - 1, nullptr, true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_NO_THROW(EnsureTables(m_dir.path() + QLatin1Char('/')));
        SetDatabaseFolder(m_dir.path() + QLatin1Char('/'));
        setCheckDay(c.checkDay);
        if (c.updateKanri)
            Settings(AppKey()).writeText(
                QStringLiteral("SETTING"), QStringLiteral("UPDATEKANRI"), QString::fromLatin1(c.updateKanri));
        m_client = c.client;
        ScriptedUpdateServer server({{0, "31#11#1.0.1.2#12#"}});
        UpdateCheck check(environment(server.port()));
        QSignalSpy handled(&check, &UpdateCheck::replyHandled);
        check.StartUpStep();
        EXPECT_EQ(version("NowVersion"), kRunning) << c.what;
        EXPECT_EQ(check.LastRequest().isEmpty(), !c.sends) << c.what;
        if (c.sends) {
            waitForWorker(check);
            EXPECT_EQ(server.request(), BuildUpdateRequest(4242, kRunning).toLatin1()) << c.what;
            ASSERT_EQ(handled.count(), 1) << c.what;
            EXPECT_EQ(checkDay(), kToday) << c.what;
        } else {
            QTest::qWait(50);
            EXPECT_EQ(server.connections(), 0) << c.what;
        }
    }
}

TEST_F(UpdateCheckTest, TheManualCheckSendsEachRequestOnceAndComparesTheKnownVersions)
{
    const struct {
        const char* what;
        const char* latest; // nullptr: not recorded
        bool saysLatest;
    } cases[] = {
        {"latest equals the running version", "1.0.1.2", true},
        {"latest 1.0.1.10 sorts before 1.0.1.9", "1.0.1.10", true},
        {"a newer latest", "1.0.2.0", false},
        {"no latest recorded", nullptr, false},
    };
    for (const auto& c : cases) {
        SetUp();
        UpdateCheckEnvironment env = environment(0);
        env.runningVersion = QStringLiteral("1.0.1.9");
        setVersion("NowVersion", env.runningVersion);
        if (c.latest)
            setVersion("Version", QString::fromLatin1(c.latest));
        // The reply is garbage, so only the comparison at the press speaks.
        ScriptedUpdateServer server({{0, "busy"}});
        env.port = server.port();
        test::ScriptedAsker asker;
        UpdateCheck check(env);
        check.N8Click();
        waitForWorker(check);
        EXPECT_EQ(asker.texts(), c.saysLatest ? std::vector<QString> {kLatestMessage} : std::vector<QString> {})
            << c.what;
        // The same request again: nothing is sent and nothing is said.
        check.N8Click();
        QTest::qWait(50);
        EXPECT_EQ(server.connections(), 1) << c.what;
        EXPECT_EQ(asker.texts().size(), c.saysLatest ? 1u : 0u) << c.what;
    }
}

TEST_F(UpdateCheckTest, TheUpdaterCommandStartsTheUpdaterWithoutAnyCheck)
{
    test::ScriptedAsker asker;
    UpdateCheck check(environment(1));
    check.U1Click();
    EXPECT_EQ(m_updaterStarts, 1);
    EXPECT_TRUE(check.LastRequest().isEmpty());
    EXPECT_TRUE(asker.texts().empty());
    EXPECT_EQ(
        UpdaterProgramPath(QStringLiteral("/opt/Kestrum/Rivola/")), QStringLiteral("/opt/Kestrum/Rivola/RivolaUp"));
}

TEST_F(UpdateCheckTest, AClientPcIsOfferedEachNewerVersionItsServerRuns)
{
    const QString folder = m_dir.path() + QLatin1Char('/');
    EnsureTables(folder);
    SetDatabaseFolder(folder);
    {
        Database database(folder);
        Table pcs(database, TableName::CSConM());
        pcs.open();
        const struct {
            int code;
            bool client;
            bool upToDate;
            const char* version;
        } rows[] = {
            {1, false, true, "1.0.1.3"}, // a server on a newer version it knows is the newest: offered
            {2, false, false, "1.0.1.4"}, // a server not on its newest version: not offered
            {3, true, true, "1.0.1.5"}, // another client: not offered
            {4, false, true, "1.0.1.2"}, // a server on our own version: not offered
            {5, false, true, "1.0.1.1"}, // an older server: offered as well (any other version)
        };
        for (const auto& row : rows) {
            pcs.append();
            pcs.setInteger(QStringLiteral("VER"), 0);
            pcs.setInteger(QStringLiteral("CODE"), row.code);
            pcs.setString(QStringLiteral("PCNAME"), QStringLiteral("PC%1").arg(row.code));
            pcs.setBoolean(QStringLiteral("CS_KUBUN"), row.client);
            pcs.setDate(QStringLiteral("CreateDate"), kToday);
            pcs.setString(QStringLiteral("VERSION"), QString::fromLatin1(row.version));
            pcs.setBoolean(QStringLiteral("VERUPFLG"), row.upToDate);
            pcs.post();
        }
    }
    m_client = true;
    setCheckDay(0);
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Cancel);
    asker.answer(AskAnswer::Yes);
    UpdateCheck check(environment(1));
    check.StartUpStep();
    EXPECT_EQ(asker.texts(), std::vector<QString>({kQuestion, kQuestion}));
    EXPECT_EQ(m_updaterStarts, 1);
    EXPECT_EQ(version("Version"), QStringLiteral("1.0.1.1")); // the last row offered
    EXPECT_EQ(version("NowVersion"), kRunning);
    EXPECT_TRUE(check.LastRequest().isEmpty()); // a client never asks the server
    EXPECT_EQ(checkDay(), 0);
}

// What one exchange with a scripted server gave.
struct Exchange {
    QString reply; // as handed to the user-interface thread
    int handled = 0;
    bool socketFailed = false;
    int checkDay = 0;
    int uiTicks = 0; // timer ticks the user-interface thread ran meanwhile
};

class BlockingClientTest : public UpdateCheckTest {
protected:
    Exchange run(int port, BlockingClientTimes times = {})
    {
        setCheckDay(100);
        UpdateCheckEnvironment env = environment(port);
        env.times = times;
        UpdateCheck check(env);
        Exchange result;
        QObject::connect(&check, &UpdateCheck::replyHandled, [&](const QString& reply) {
            result.reply = reply;
            ++result.handled;
        });
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++result.uiTicks; });
        ticker.start(10);
        test::ScriptedAsker asker;
        check.N8Click();
        QPointer<TBlockingClient> worker = check.lastWorker();
        EXPECT_FALSE(worker.isNull());
        if (worker) {
            TBlockingClient* client = worker;
            QObject::connect(
                client, &QThread::finished, client, [&result, client] { result.socketFailed = client->socketFailed(); },
                Qt::DirectConnection);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull() || worker->isFinished(); }, 60000));
        QTest::qWait(20);
        result.checkDay = checkDay();
        return result;
    }
};

TEST_F(BlockingClientTest, RepliesAreReadWholeUntilThePeerClosesOrPausesTooLong)
{
    const QByteArray reply = "31#11#1.0.1.2#12#";
    const struct {
        const char* what;
        std::vector<ScriptedUpdateServer::Part> parts;
        bool closeAtEnd;
        const char* expected;
    } cases[] = {
        {"in one piece", {{0, reply}}, true, "31#11#1.0.1.2#12#"},
        {"in segments with pauses under the block time-out",
            {{0, "31#1"}, {200, "1#1.0."}, {200, "1.2#1"}, {200, "2#"}}, true, "31#11#1.0.1.2#12#"},
        {"cut by a pause over the block time-out, connection kept open", {{0, "31#11#1.0"}, {1500, ".1.2#12#"}}, false,
            "31#11#1.0"},
        {"line feeds made CR LF", {{0, "31#11#1.0.1.2#12#\nend\r"}}, true, "31#11#1.0.1.2#12#\r\nend\r\n"},
        {"a block is read up to its first zero byte", {{0, QByteArray("31#11#1.0.1.2#12#\0junk", 22)}}, true,
            "31#11#1.0.1.2#12#"},
        {"an empty reply", {}, true, ""},
        {"garbage", {{0, "\x01\x02 HTTP/1.0 400 Bad Request"}}, true, "\x01\x02 HTTP/1.0 400 Bad Request"},
    };
    for (const auto& c : cases) {
        SetUp();
        ScriptedUpdateServer server(c.parts, c.closeAtEnd);
        const Exchange result = run(server.port());
        EXPECT_EQ(server.request(), BuildUpdateRequest(4242, kRunning).toLatin1()) << c.what;
        EXPECT_FALSE(result.socketFailed) << c.what;
        ASSERT_EQ(result.handled, 1) << c.what;
        EXPECT_EQ(result.reply, QString::fromLatin1(c.expected)) << c.what;
        EXPECT_EQ(result.checkDay, result.reply.startsWith(QStringLiteral("31#11#")) ? kToday : 100) << c.what;
    }
}

TEST_F(BlockingClientTest, AServerThatNeverAnswersGivesAnEmptyReplyAndNoSocketError)
{
    ScriptedUpdateServer server({}, false);
    BlockingClientTimes times;
    times.firstDataMs = 700; // the protocol's minute, shortened
    const Exchange result = run(server.port(), times);
    EXPECT_FALSE(result.socketFailed);
    EXPECT_EQ(result.handled, 1);
    EXPECT_EQ(result.reply, QString());
    EXPECT_EQ(result.checkDay, 100); // the next start checks again
}

TEST_F(BlockingClientTest, ARefusedConnectionPutsTheNextCheckTenDaysAhead)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    test::ScriptedAsker asker;
    const Exchange result = run(port);
    EXPECT_TRUE(result.socketFailed);
    EXPECT_EQ(result.handled, 0);
    EXPECT_EQ(result.checkDay, kToday + 10);
    EXPECT_TRUE(asker.texts().empty());
}

TEST_F(BlockingClientTest, ATenMegabyteReplyIsReadWhileTheWindowStaysResponsive)
{
    const QByteArray big = "31#11#1.0.1.2#12#" + QByteArray(10 * 1024 * 1024, 'x');
    ScriptedUpdateServer server({{0, big}});
    const Exchange result = run(server.port());
    EXPECT_FALSE(result.socketFailed);
    ASSERT_EQ(result.handled, 1);
    EXPECT_EQ(result.reply.size(), big.size());
    EXPECT_EQ(result.checkDay, kToday);
    EXPECT_GT(result.uiTicks, 0);
}

} // namespace
} // namespace rivola
