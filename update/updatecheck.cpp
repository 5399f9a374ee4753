#include "update/updatecheck.h"

#include "db/location.h"
#include "db/pcregistry.h"
#include "db/storedvalues.h"
#include "platform/os/ask.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "update/versiontext.h"
#include "util/fileversion.h"
#include "util/texttools.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>

namespace rivola {

namespace {

const QString kConst = QStringLiteral("CONST");
const QString kCheckDay = QStringLiteral("UP_KAKUNIN_DAY");
const QString kNowVersion = QStringLiteral("NowVersion");
const QString kVersion = QStringLiteral("Version");
constexpr int kBlockSize = 256;
constexpr int kDaysAfterSocketError = 10;
// Waits are cut into slices so that a worker told to stop ends soon.
constexpr int kSliceMs = 100;

QString updateQuestion()
{
    return QStringLiteral("最新版のプログラムがサーバーにあります。\r\nプログラムのアップデートを行ないますか？");
}

void writeCheckDay(int day)
{
    Settings(AppKey()).writeInteger(kConst, kCheckDay, day);
}

} // namespace

QString BuildUpdateRequest(int installationCode, const QString& runningVersion)
{
    return QStringLiteral("3#01#") + QString::number(installationCode) + QStringLiteral("#02#Rivola#03#")
        + runningVersion + QStringLiteral("#04##05#");
}

QString NormaliseLineBreaks(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            result += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            result += QStringLiteral("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}

UpdateReply ParseUpdateReply(const QString& reply)
{
    const QString start = QStringLiteral("#11#");
    return UpdateReply {TextBetween(reply, QString(), start), TextBetween(reply, start, QStringLiteral("#12#"))};
}

TBlockingClient::TBlockingClient(const QString& host, const QString& request, int port)
    : Host(host)
    , Port(port)
    , Request(request)
{
}

bool TBlockingClient::exchange(QByteArray& received)
{
    QTcpSocket socket;
    socket.connectToHost(Host, quint16(Port));
    if (!socket.waitForConnected(Times.connectMs))
        return false;

    socket.write(ToSjis(Request));
    if (!socket.waitForBytesWritten(Times.blockMs))
        return false;

    // Whether the reply began within the wait makes no difference: the reads below decide.
    const QDeadlineTimer firstData(Times.firstDataMs);
    while (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState && !firstData.hasExpired()
        && !isInterruptionRequested())
        socket.waitForReadyRead(int(std::min<qint64>(kSliceMs, std::max<qint64>(1, firstData.remainingTime()))));

    for (;;) {
        if (socket.bytesAvailable() == 0) {
            const QDeadlineTimer block(Times.blockMs);
            bool arrived = false;
            while (!arrived && !block.hasExpired() && socket.state() == QAbstractSocket::ConnectedState
                && !isInterruptionRequested())
                arrived = socket.waitForReadyRead(
                    int(std::min<qint64>(kSliceMs, std::max<qint64>(1, block.remainingTime()))));
            if (!arrived && socket.bytesAvailable() == 0)
                break;
        }
        const QByteArray block = socket.read(kBlockSize);
        if (block.isEmpty())
            break;
        // Each block gives its text up to its first zero byte.
        const qsizetype zero = block.indexOf('\0');
        received += zero < 0 ? block : block.left(zero);
    }
    const QAbstractSocket::SocketError error = socket.error();
    socket.abort();
    // The peer closing, or a read that waited in vain, ends a reply; other errors are faults.
    return error == QAbstractSocket::UnknownSocketError || error == QAbstractSocket::RemoteHostClosedError
        || error == QAbstractSocket::SocketTimeoutError;
}

void TBlockingClient::run()
{
    try {
        QByteArray received;
        if (!exchange(received)) {
            m_socketFailed = true;
            writeCheckDay(Today + kDaysAfterSocketError);
            return;
        }
        if (isInterruptionRequested())
            return;
        Reply = NormaliseLineBreaks(FromSjis(received));
        const std::shared_ptr<BlockingClientLink> link = Link;
        if (!link)
            return;
        const QString reply = Reply;
        // Runs on the user-interface thread; this worker waits until it is handled. The receiver
        // may be gone by then (the window closed): the reply is then dropped.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [link, reply] {
                if (link->receiver && link->handleReply)
                    link->handleReply(reply);
            },
            Qt::BlockingQueuedConnection);
    } catch (...) {
        // Any other error ends the worker silently; nothing is stored.
    }
}

UpdateCheckEnvironment ProgramUpdateCheckEnvironment()
{
    UpdateCheckEnvironment env;
    env.runningVersion = FileVersionText(QCoreApplication::applicationFilePath());
    env.today = [] { return Today(); };
    env.isClient = [] { return IsClient(); };
    env.installationCode = [] { return InstallationCode(); };
    env.startUpdater = [] { QProcess::startDetached(UpdaterProgramPath(ProgramFolder()), {}); };
    env.host = Product().updateHost;
    env.port = Product().updatePort;
    return env;
}

QString UpdaterProgramPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("RivolaUp"));
}

UpdateCheck::UpdateCheck(UpdateCheckEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_link(std::make_shared<BlockingClientLink>())
{
    m_link->receiver = this;
    m_link->handleReply = [this](const QString& reply) { HandleReply(reply); };
}

UpdateCheck::~UpdateCheck()
{
    m_link->receiver = nullptr;
    m_link->handleReply = nullptr;
    for (const QPointer<TBlockingClient>& worker : m_workers) {
        if (worker)
            worker->requestInterruption();
    }
    // A short wait lets stopped workers end before the program does; one blocked on handing
    // its reply over is released when its pending call is discarded.
    for (const QPointer<TBlockingClient>& worker : m_workers) {
        if (worker)
            worker->wait(2 * kSliceMs + 50);
    }
}

bool UpdateCheck::sendRequest()
{
    const QString request = BuildUpdateRequest(m_env.installationCode(), m_env.runningVersion);
    if (request == m_lastRequest)
        return false;
    m_lastRequest = request;
    auto* worker = new TBlockingClient(m_env.host, request, m_env.port);
    worker->Today = m_env.today();
    worker->Times = m_env.times;
    worker->Link = m_link;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_lastWorker = worker;
    std::erase_if(m_workers, [](const QPointer<TBlockingClient>& w) { return w.isNull(); });
    m_workers.emplace_back(worker);
    worker->start();
    return true;
}

void UpdateCheck::StartUpStep()
{
    Settings(VersionKey()).writeText(kConst, kNowVersion, m_env.runningVersion);
    // A client learns of a newer version from its server PC's row in the PC registry. A PC whose
    // database is on a database server is never a client (no PC holds that database on its own
    // disk), so it asks the update server itself.
    if (m_env.isClient()) {
        checkPcRegistry();
        return;
    }
    const Settings app(AppKey());
    const bool automatic = app.readText(QStringLiteral("SETTING"), QStringLiteral("UPDATEKANRI"), QStringLiteral("NO"))
        == QStringLiteral("NO");
    if (automatic && m_env.today() > app.readInteger(kConst, kCheckDay, 0))
        sendRequest();
}

void UpdateCheck::checkPcRegistry()
{
    std::vector<QString> offers;
    for (const QString& version : UpToDateServerVersions(DatabaseFolder()))
        if (version != m_env.runningVersion)
            offers.push_back(version);
    // The table is closed before any question waits for the user.
    for (const QString& version : offers) {
        Settings(VersionKey()).writeText(kConst, kVersion, version);
        offerUpdate();
    }
}

void UpdateCheck::offerUpdate()
{
    if (Ask(AskKind::Information, updateQuestion(), AskButtons::YesCancel) == AskAnswer::Yes)
        m_env.startUpdater();
}

void UpdateCheck::N8Click()
{
    if (!sendRequest())
        return;
    const Settings version(VersionKey());
    const QString latest = version.readText(kConst, kVersion, QStringLiteral("最新"));
    const QString running = version.readText(kConst, kNowVersion, QStringLiteral("保有"));
    if (!VersionGreater(latest, running))
        Ask(AskKind::Information, QStringLiteral("プログラムは最新バージョンです。"), AskButtons::Ok);
}

void UpdateCheck::U1Click()
{
    m_env.startUpdater();
}

void UpdateCheck::HandleReply(const QString& reply)
{
    const UpdateReply parsed = ParseUpdateReply(reply);
    if (parsed.code == QStringLiteral("30")) {
        Settings(VersionKey()).writeText(kConst, kVersion, parsed.value);
        // Yes keeps the check day, so the next start asks again until the update is installed.
        if (Ask(AskKind::Information, updateQuestion(), AskButtons::YesCancel) == AskAnswer::Yes)
            m_env.startUpdater();
        else
            writeCheckDay(m_env.today());
    } else if (parsed.code == QStringLiteral("31")) {
        writeCheckDay(m_env.today());
        Settings(VersionKey()).writeText(kConst, kVersion, parsed.value);
    }
    emit replyHandled(reply);
}

void ConnectUpdateCommands(QObject& window, UpdateCheck& check)
{
    if (auto* updater = window.findChild<QAction*>(QStringLiteral("U1")))
        QObject::connect(updater, &QAction::triggered, &check, &UpdateCheck::U1Click);
    if (auto* manual = window.findChild<QAction*>(QStringLiteral("N8")))
        QObject::connect(manual, &QAction::triggered, &check, &UpdateCheck::N8Click);
}

} // namespace rivola
