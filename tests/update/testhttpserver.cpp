#include "tests/update/testhttpserver.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace rivola::test {

TestHttpServer::TestHttpServer()
    : m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

TestHttpServer::~TestHttpServer() = default;

int TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QStringList TestHttpServer::requestLines() const
{
    QStringList lines;
    for (const Seen& seen : m_seen)
        lines << QString::fromLatin1(seen.method + ' ' + seen.path);
    return lines;
}

void TestHttpServer::drip(QTcpSocket* socket, const QByteArray& body, int intervalMs)
{
    // The timer belongs to the socket: a client that gives up ends the drip with its connection.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        if (*sent >= body.size()) {
            timer->deleteLater();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

void TestHttpServer::serve(QTcpSocket* socket)
{
    // Requests of the client have no body: a request ends with its empty line.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    for (qsizetype end; (end = buffered.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray head = buffered.left(end);
        buffered.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        Seen seen;
        seen.method = request.value(0);
        seen.target = request.value(1);
        seen.path
            = seen.target.startsWith('/') ? seen.target : QUrl(QString::fromLatin1(seen.target)).path().toLatin1();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                seen.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        m_seen.append(seen);

        Answer answer = m_answers.value(seen.path, Answer {404, "not found", {}, -1, false, 0});
        if (seen.method == "GET" && answer.getStatus != 0)
            answer = Answer {answer.getStatus, "gone", {}, -1, false, 0};
        const qint64 length = answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size();
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!answer.location.isEmpty())
            reply += "Location: " + answer.location + "\r\n";
        reply += "\r\n";
        if (seen.method != "HEAD" && m_drips.contains(seen.path)) {
            socket->write(reply);
            drip(socket, answer.body, m_drips.value(seen.path));
            continue;
        }
        if (seen.method != "HEAD")
            reply += answer.closeEarly ? answer.body.left(answer.body.size() / 2) : answer.body;
        socket->write(reply);
        if (answer.closeEarly && seen.method != "HEAD") {
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
    }
    socket->setProperty("buffered", buffered);
}

} // namespace rivola::test
