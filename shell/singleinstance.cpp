#include "shell/singleinstance.h"

#include "platform/os/ask.h"
#include "platform/os/instancechannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace rivola {

namespace {

const QString kShow = QStringLiteral("show");
const QString kClose = QStringLiteral("close");

} // namespace

SingleInstance::SingleInstance(const QString& programFileName, QObject* parent)
    : QObject(parent)
    , m_programFileName(programFileName)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::MarkerPathFor(const QString& programFileName)
{
    return InstanceMarkerPath(programFileName);
}

QString SingleInstance::ServerNameFor(const QString& programFileName)
{
    return InstanceServerName(programFileName);
}

QString SingleInstance::markerPath() const
{
    return MarkerPathFor(m_programFileName);
}

QString SingleInstance::serverName() const
{
    return ServerNameFor(m_programFileName);
}

QString SingleInstance::Request(const QString& programFileName, const QString& request, int timeoutMs)
{
    return InstanceRequest(programFileName, request, timeoutMs);
}

bool SingleInstance::start()
{
    const QString marker = markerPath();
    if (QFile::exists(marker)) {
        QLocalSocket running;
        running.connectToServer(serverName());
        if (running.waitForConnected(2000)) {
            running.disconnectFromServer();
            Ask(AskKind::Warning, QStringLiteral("「Rivola」は、既に起動されています。"), AskButtons::Ok);
            Request(m_programFileName, kShow);
            return false;
        }
        Ask(AskKind::Warning,
            QStringLiteral("前回正常終了されなかったため起動できませんでした。再度このプログラムを起動して下さい。"),
            AskButtons::Ok);
        QFile::remove(marker);
        return false;
    }

    // Created exclusively, so of two starts in the same instant only one goes on.
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Ask(AskKind::Warning, QStringLiteral("「Rivola」を起動できません。"), AskButtons::Ok);
        return false;
    }
    file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    file.close();
    m_ownsMarker = true;
    if (!listen()) {
        release();
        Ask(AskKind::Warning, QStringLiteral("「Rivola」を起動できません。"), AskButtons::Ok);
        return false;
    }
    return true;
}

void SingleInstance::setHandlers(std::function<void()> onShow, std::function<bool()> onClose)
{
    m_onShow = std::move(onShow);
    m_onClose = std::move(onClose);
}

bool SingleInstance::listen()
{
    // A socket file left by a killed run would block listening.
    QLocalServer::removeServer(serverName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    return m_server->listen(serverName());
}

void SingleInstance::answer()
{
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            while (client->canReadLine()) {
                const QString request = QString::fromUtf8(client->readLine()).trimmed();
                QString reply = QStringLiteral("unknown");
                if (request == kShow) {
                    if (m_onShow)
                        m_onShow();
                    reply = QStringLiteral("shown");
                } else if (request == kClose) {
                    reply = m_onClose && m_onClose() ? QStringLiteral("closed") : QStringLiteral("refused");
                }
                client->write(reply.toUtf8() + '\n');
                client->waitForBytesWritten(1000);
            }
        });
    }
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_ownsMarker) {
        QFile::remove(markerPath());
        m_ownsMarker = false;
    }
}

} // namespace rivola
