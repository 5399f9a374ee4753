/*
 * Fetches over HTTP and HTTPS synchronously, with one local event loop per request on a shared
 * QNetworkAccessManager. send follows redirects by hand and enforces the overall deadline and a
 * body-size limit, turning every failure into a FetchError that carries the HTTP status when there
 * is one. Downloads send a HEAD first and then a GET to the URL the HEAD ended at, writing into a
 * temporary file beside the target or into a memory buffer. Signed fetches check the bytes against
 * a manifest entry and a detached signature fetched from the file's URL plus the suffix. Only
 * after that is the temporary file renamed over the target.
 */
#include "update/httpfetch.h"

#include "update/signature.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace rivola {

namespace {

// The upper limit on the size of a downloaded signature, in bytes.
constexpr qint64 kMaxSignatureBytes = 4096;
// The status given to a body over its limit: the server answered, with something that is not
// what was asked for.
constexpr int kTooLarge = 413;

// The last path segment of the URL names the file in every message.
QString fileNameOf(const QUrl& url)
{
    return url.fileName();
}

// Any other 3xx, such as 300 or 304, is not followed and ends as a non-2xx status error.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpFetch::HttpFetch()
{
    // By default no proxy is used, not even one from the system settings, until setProxy sets one.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

void HttpFetch::setProxy(const QString& address, int port)
{
    m_manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, address, quint16(port)));
}

void HttpFetch::disconnect()
{
    // Drops cached connections, so the next request opens new ones.
    m_manager.clearConnectionCache();
}

HttpFetch::Outcome HttpFetch::send(const QByteArray& verb, const QUrl& start, QIODevice* body, qint64 maxBody)
{
    const QString name = fileNameOf(start);
    QUrl url = start;
    // Each pass is one request; redirects counts the hops already followed.
    for (int redirects = 0;; ++redirects) {
        // The scheme is checked on every hop, so a redirect to any other scheme is refused too.
        if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
            throw FetchError(QStringLiteral("%1: HTTP ではないアドレスです（%2）。").arg(name, url.toString()));
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/html, */*");
        request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
        // With manual redirects, Qt hands the 3xx reply back to this loop, which decides whether
        // to follow it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(m_transferTimeoutMs);
        // Any verb other than "GET" is sent as a HEAD.
        const bool isGet = verb == "GET";
        // A HEAD must go as one: only then does the client expect no body after the headers.
        QNetworkReply* reply = isGet ? m_manager.get(request) : m_manager.head(request);

        Outcome outcome;
        bool tooLarge = false;
        bool writeFailed = false;
        bool late = false;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        // The abort ends the reply, whose finished signal then quits the loop; late marks the
        // cause for the checks below.
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            late = true;
            reply->abort();
        });
        // A deadline that is forever starts no timer. The remaining time is clamped to int for
        // QTimer, and a deadline already past gives 0 and fires at once.
        if (!m_deadline.isForever())
            deadline.start(int(std::clamp<qint64>(m_deadline.remainingTime(), 0, INT_MAX)));
        // Called on each readyRead and once more after the loop. Bodies of HEAD replies, redirects
        // and error statuses are read and discarded, never written.
        const auto consume = [&] {
            // After an abort the reply is closed, so nothing more is read from it.
            if (!reply->isOpen())
                return; // aborted
            const QByteArray chunk = reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (!isGet || status < 200 || status >= 300 || !body || tooLarge || writeFailed || late)
                return;
            // The received total includes this chunk before the check, so the limit applies to all
            // bytes so far.
            outcome.bytes += chunk.size();
            // A body announced larger than allowed is not waited for.
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            // A negative maxBody means no limit, which is how HEAD requests are sent. With maxBody
            // 4096 and a Content-Length of 10000, the first chunk aborts the reply before it is
            // written.
            if (maxBody >= 0
                && (outcome.bytes > maxBody || (announced.isValid() && announced.toLongLong() > maxBody))) {
                tooLarge = true;
                reply->abort();
                return;
            }
            if (body->write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, consume);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The reply may already have finished, and waiting then would wait for a finished signal
        // that has already gone.
        if (!reply->isFinished())
            loop.exec();
        // What arrived with the end of the reply.
        consume();

        outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.url = url;
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        // Everything needed from the reply is read before deleteLater releases it.
        const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        reply->deleteLater();

        // An abort is checked before the status and the network error, so its real cause is
        // reported rather than the error the abort itself leaves.
        if (late)
            throw FetchError(QStringLiteral("%1: 決められた時間内にダウンロードが終わりませんでした。").arg(name));
        // The 413 status lets callers tell an oversized body from other failures.
        if (tooLarge)
            throw FetchError(QStringLiteral("%1: 応答が大きすぎます。").arg(name), kTooLarge);
        if (writeFailed)
            throw FetchError(QStringLiteral("%1: ファイルに書き込めませんでした。").arg(name));
        if (isRedirect(outcome.status)) {
            if (!m_followRedirects)
                throw FetchError(QStringLiteral("%1: 転送先が指定されましたが、転送は行いません。").arg(name));
            // Up to kMaxRedirects hops are followed; the redirect after that throws.
            if (redirects >= kMaxRedirects)
                throw FetchError(QStringLiteral("%1: 転送の回数が多すぎます。").arg(name));
            if (!location.isValid() || location.isEmpty())
                throw FetchError(QStringLiteral("%1: 転送先がありません。").arg(name));
            // A relative Location is resolved against the URL just requested.
            url = url.resolved(location);
            // The device is rewound, and a QFile or QBuffer is also emptied, so the next hop
            // writes from offset 0; other devices are only rewound.
            if (body) {
                body->seek(0);
                if (auto* file = qobject_cast<QFile*>(body))
                    file->resize(0);
                else if (auto* buffer = qobject_cast<QBuffer*>(body))
                    buffer->buffer().clear();
            }
            continue;
        }
        // A network failure with no error status, such as status 0 when no answer came, is
        // reported with Qt's error text and no status.
        if (error != QNetworkReply::NoError && outcome.status < 400)
            throw FetchError(QStringLiteral("%1: %2").arg(name, errorText));
        // Every non-2xx answer carries its status, which checkSignature and the signed fetches
        // test.
        if (outcome.status < 200 || outcome.status >= 300)
            throw FetchError(QStringLiteral("%1: サーバーの応答 %2").arg(name).arg(outcome.status), outcome.status);
        // For a GET, the received byte count must match Content-Length: a header of 1000 with 600
        // bytes received throws.
        if (isGet && length.isValid() && length.toLongLong() != outcome.bytes)
            throw FetchError(QStringLiteral("%1: ファイルが途中で切れています。").arg(name));
        return outcome;
    }
}

void HttpFetch::headThenGet(const QUrl& url, QIODevice* body, qint64 maxBody)
{
    // The HEAD follows redirects with no body and no limit. The GET then starts from the URL where
    // the HEAD ended and may still be redirected on its own.
    const Outcome head = send("HEAD", url, nullptr, -1);
    send("GET", head.url, body, maxBody);
}

QString HttpFetch::fetchToTemporary(const QUrl& url, const QString& target, qint64 maxBytes)
{
    // The hidden temporary file is in the target's own folder, so the later rename does not cross
    // file systems.
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
        + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw FetchError(
            QStringLiteral("%1: 一時ファイルを作れません（%2）。").arg(fileNameOf(url), temporary.errorString()));
    try {
        headThenGet(url, &temporary, maxBytes);
        if (!temporary.flush())
            throw FetchError(QStringLiteral("%1: ファイルに書き込めませんでした。").arg(fileNameOf(url)));
    } catch (...) {
        // Auto-removal is still on here, so the file is deleted on every failure.
        temporary.close(); // removed by its destructor
        throw;
    }
    // On success the caller owns the file and must rename or remove it.
    temporary.setAutoRemove(false);
    return temporary.fileName();
}

void HttpFetch::PutInPlace(const QString& temporary, const QString& target)
{
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // A replaced target keeps its permissions; a new target gets owner read-write and read for
    // everyone else.
    QFile::setPermissions(temporary, QFileInfo::exists(target) ? QFile::permissions(target) : readable);
    // rename replaces the target in one step, so it is either the old file or the whole new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        // The temporary file is removed when the rename fails, so none is left behind.
        QFile::remove(temporary);
        throw FetchError(QStringLiteral("%1: ファイルを置けませんでした。").arg(QFileInfo(target).fileName()));
    }
}

void HttpFetch::PutCopyInPlace(const QString& staged, const QString& target, const ManifestEntry& entry)
{
    const QString name = QFileInfo(target).fileName();
    QTemporaryFile copy(QFileInfo(target).absolutePath() + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        throw FetchError(QStringLiteral("%1: 一時ファイルを作れません（%2）。").arg(name, copy.errorString()));
    // CopyMatchingEntry writes the staged file into the copy and returns a non-empty text when it
    // does not match the entry. Throwing before setAutoRemove(false) lets the destructor delete
    // the copy.
    const QString mismatch = CopyMatchingEntry(staged, copy, entry);
    if (!mismatch.isEmpty())
        throw RefusedFileError(mismatch);
    if (!copy.flush())
        throw FetchError(QStringLiteral("%1: ファイルに書き込めませんでした。").arg(name));
    copy.close();
    copy.setAutoRemove(false);
    PutInPlace(copy.fileName(), target);
}

void HttpFetch::checkSignature(const QUrl& url, const QByteArray& data, const QString& publicKeyBase64)
{
    const QString name = fileNameOf(url);
    QUrl signatureUrl = url;
    // Only the path gets the suffix; the scheme, host and query of the file's URL are kept.
    signatureUrl.setPath(url.path() + SignatureSuffix());
    // The signature is held in memory, limited to kMaxSignatureBytes.
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    try {
        headThenGet(signatureUrl, &signature, kMaxSignatureBytes);
    } catch (const FetchError& error) {
        // A site that gives the file but no signature for it is a signature fault; a site that
        // stops answering is not.
        if (error.status == 0)
            throw;
        throw SignatureError(QStringLiteral("%1: 署名を取得できませんでした（%2）。").arg(name, error.text()));
    }
    // The key is decoded strictly, so invalid Base64 fails the same way as a wrong signature.
    const auto key = QByteArray::fromBase64Encoding(
        publicKeyBase64.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!key || !VerifyBytes(*key, data, signature.data()))
        throw SignatureError(
            QStringLiteral("%1: 署名が正しくないため、ダウンロードしたファイルを削除しました。").arg(name));
}

QString HttpFetch::fetchSignedToTemporary(
    const QUrl& url, const QString& target, const QString& publicKeyBase64, const ManifestEntry& entry)
{
    const QString name = fileNameOf(url);
    QString temporary;
    try {
        // The manifest's size is the download limit, so a larger body is stopped as it arrives.
        temporary = fetchToTemporary(url, target, entry.size);
    } catch (const FetchError& error) {
        if (error.status == kTooLarge)
            throw RefusedFileError(
                QStringLiteral("%1: 公開されたファイルの一覧の大きさ（%2 バイト）を超えて送られてきました。")
                    .arg(name)
                    .arg(entry.size));
        throw;
    }
    try {
        // The bytes checked here are the bytes of the file that is put in place: the caller keeps
        // the temporary file in a folder only this user can write.
        QFile file(temporary);
        if (!file.open(QIODevice::ReadOnly))
            throw FetchError(QStringLiteral("%1: ダウンロードしたファイルを読めません。").arg(name));
        const QByteArray data = file.readAll();
        file.close();
        // The manifest check comes first, so a mismatching file is refused before its signature is
        // fetched.
        const QString mismatch = MismatchWithEntry(data, entry);
        if (!mismatch.isEmpty())
            throw RefusedFileError(mismatch);
        checkSignature(url, data, publicKeyBase64);
    } catch (...) {
        // Any failure after the download removes the temporary file before passing the error on.
        QFile::remove(temporary);
        throw;
    }
    return temporary;
}

QByteArray HttpFetch::fetchSignedBytes(const QUrl& url, const QString& publicKeyBase64, qint64 maxBytes)
{
    // The body is kept in memory and limited to maxBytes; the bytes are returned only after the
    // signature matches.
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    try {
        headThenGet(url, &body, maxBytes);
    } catch (const FetchError& error) {
        if (error.status == kTooLarge)
            throw RefusedFileError(
                QStringLiteral("%1: %2 バイトを超えて送られてきました。").arg(fileNameOf(url)).arg(maxBytes));
        throw;
    }
    checkSignature(url, body.data(), publicKeyBase64);
    return body.data();
}

void HttpFetch::fetchSignedFile(
    const QUrl& url, const QString& target, const QString& publicKeyBase64, const ManifestEntry& entry)
{
    // The file is renamed over the target only after the manifest and signature checks have
    // passed.
    PutInPlace(fetchSignedToTemporary(url, target, publicKeyBase64, entry), target);
}

} // namespace rivola
