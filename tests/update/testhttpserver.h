#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace rivola::test {

// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests, on the test's own thread. Each
// path gets a canned answer; every request is recorded. Requests through a proxy (absolute
// addresses) are answered by path as well.
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // for redirects
        qint64 declaredLength = -1; // Content-Length sent; -1: the body's size
        bool closeEarly = false; // send the headers and part of the body, then close
        int getStatus = 0; // the status of a GET when it differs from that of a HEAD
    };
    struct Seen {
        QByteArray method;
        QByteArray target; // as sent: a path, or an absolute address through a proxy
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    TestHttpServer();
    ~TestHttpServer() override;

    int port() const;
    QString base() const; // "http://127.0.0.1:PORT"

    // A new answer for a path is sent at once again.
    void set(const QByteArray& path, const Answer& answer)
    {
        m_answers.insert(path, answer);
        m_drips.remove(path);
    }
    void setFile(const QByteArray& path, const QByteArray& body) { set(path, Answer {200, body, {}, -1, false, 0}); }
    void remove(const QByteArray& path) { m_answers.remove(path); }
    // The body of a GET of path is sent one byte every intervalMs, however long that takes.
    void setDrip(const QByteArray& path, int intervalMs) { m_drips.insert(path, intervalMs); }
    const QList<Seen>& seen() const { return m_seen; }
    // "METHOD path" of every request, in order.
    QStringList requestLines() const;

private:
    void serve(QTcpSocket* socket);
    void drip(QTcpSocket* socket, const QByteArray& body, int intervalMs);

    QTcpServer* m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_drips;
    QList<Seen> m_seen;
};

} // namespace rivola::test
