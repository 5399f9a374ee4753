#pragma once

#include "update/manifest.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <stdexcept>

class QIODevice;

// The updater's HTTP client: a HEAD request, then a GET of the address that request ended at,
// written into a file; an optional proxy; up to 5 redirects when asked to; the two fixed request
// headers. Every call blocks (running the event loop) until it ends.
namespace rivola {

// A fetch that failed: its text, in Japanese, names the file and the reason for the log.
struct FetchError : std::runtime_error {
    // status: the server's HTTP status when it refused the file (404 …); 0 for a fault of the
    // connection or the transfer.
    explicit FetchError(const QString& text, int status = 0)
        : std::runtime_error(text.toStdString())
        , status(status)
    {
    }
    QString text() const { return QString::fromStdString(what()); }
    int status;
};

// A file whose signature is missing or does not match.
struct SignatureError : FetchError {
    explicit SignatureError(const QString& text)
        : FetchError(text)
    {
    }
};

// A file that is not the one the signed list of published files names: not listed, another size
// or content, or (notNewer) a version not newer than the one installed.
struct RefusedFileError : FetchError {
    explicit RefusedFileError(const QString& text, bool notNewer = false)
        : FetchError(text)
        , notNewer(notNewer)
    {
    }
    bool notNewer;
};

inline constexpr int kMaxRedirects = 5;

class HttpFetch {
public:
    HttpFetch();

    void setProxy(const QString& address, int port);
    void setFollowRedirects(bool follow) { m_followRedirects = follow; }
    // A transfer that stalls this long fails.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    // Every request from now on fails once the deadline has passed, however steadily bytes come.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }

    // HEAD, then GET into target. The body is written beside the target under a temporary name
    // and put in place only when whole; an existing target is never replaced by a partial body.
    // The body must be exactly the file entry describes (no byte more than its size is taken)
    // and carry a detached signature at its address + ".sig" that publicKeyBase64 verifies;
    // otherwise nothing is put in place. Raises RefusedFileError for a file that is not the
    // entry's, SignatureError for a signature that fails, FetchError for the rest.
    void fetchSignedFile(
        const QUrl& url, const QString& target, const QString& publicKeyBase64, const ManifestEntry& entry);

    // The first half of fetchSignedFile: the checked file under a temporary name beside target,
    // for the caller to put in place with PutInPlace or remove.
    QString fetchSignedToTemporary(
        const QUrl& url, const QString& target, const QString& publicKeyBase64, const ManifestEntry& entry);

    // HEAD, then GET of a small file into memory, at most maxBytes, with its signature checked as
    // above; the bytes that were checked.
    QByteArray fetchSignedBytes(const QUrl& url, const QString& publicKeyBase64, qint64 maxBytes);

    // Replaces target by the temporary file in one step, with the permissions of the file it
    // replaces (a new file is readable by all); removes the temporary file on failure.
    static void PutInPlace(const QString& temporary, const QString& target);

    // Copies the checked file staged into a temporary file beside target, checking it against
    // entry again as it is read, and puts that in place as PutInPlace does. Raises
    // RefusedFileError when the copy is not the entry's file, FetchError when it cannot be made.
    static void PutCopyInPlace(const QString& staged, const QString& target, const ManifestEntry& entry);

    // Drops any connection kept open.
    void disconnect();

private:
    struct Outcome {
        int status = 0;
        QUrl url; // where the request ended
        qint64 bytes = 0;
    };
    // One request, following redirects when that is on. body receives the GET body.
    Outcome send(const QByteArray& verb, const QUrl& url, QIODevice* body, qint64 maxBody);
    // HEAD, then GET of where it ended into body.
    void headThenGet(const QUrl& url, QIODevice* body, qint64 maxBody);
    // Fetches url into a temporary file beside target, at most maxBytes; returns its path (the
    // caller removes it).
    QString fetchToTemporary(const QUrl& url, const QString& target, qint64 maxBytes);
    // Raises SignatureError unless the signature at url + ".sig" verifies data.
    void checkSignature(const QUrl& url, const QByteArray& data, const QString& publicKeyBase64);

    QNetworkAccessManager m_manager;
    bool m_followRedirects = false;
    int m_transferTimeoutMs = 30000;
    QDeadlineTimer m_deadline {QDeadlineTimer::Forever};
};

} // namespace rivola
