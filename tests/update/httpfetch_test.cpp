/*
 * Tests HttpFetch's signed downloads against SignedSite, a local HTTP server that publishes files
 * together with signatures made for a public key. The fixture writes "old program" to the target,
 * and fetch() asks HttpFetch to replace it with the file described by an entry for the expected
 * body, turning each kind of error into text. The cases check the order and headers of requests,
 * that every failure leaves the target and its folder as they were, the size and deadline limits,
 * redirects and a proxy. Table-driven tests call SetUp again before each case to restore the
 * target and the fetcher's redirect and timeout settings.
 */
#include "tests/support/testpaths.h"
#include "tests/update/updatertestsupport.h"
#include "update/httpfetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using Answer = test::TestHttpServer::Answer;
using test::SignedSite;

// Yields "(missing)" when the file can't be opened, so a lost target fails the comparison with a
// readable value instead of an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The list entry of a published file.
ManifestEntry entryOf(const QString& name, const QByteArray& data)
{
    // Size and SHA-256 come from data itself; "new program" gives 11 bytes, the size quoted in the
    // refusals below.
    return ManifestEntry {
        name, QStringLiteral("1.0.0.1"), data.size(), QCryptographicHash::hash(data, QCryptographicHash::Sha256)};
}

// Asks the system for a free port and closes it when probe goes out of scope, so a connection to
// the returned port is expected to be refused.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_target = m_dir.filePath(QStringLiteral("Rivola1"));
        test::WriteFile(m_target, "old program");
        m_http.setFollowRedirects(true);
        m_http.setTransferTimeout(5000);
    }
    QUrl address(const QString& name) const { return QUrl(m_site.base() + QStringLiteral("ftp/") + name); }
    // Fetches the program file listed as body; the error text, or "" when it succeeded.
    QString fetch(const QByteArray& body = "new program")
    {
        // The specific handlers come first: if those types derive from FetchError, a handler for
        // the base listed earlier would take them and lose the prefix.
        try {
            m_http.fetchSignedFile(address(QStringLiteral("Rivola1")), m_target, m_site.publicKey(),
                entryOf(QStringLiteral("Rivola1"), body));
        } catch (const RefusedFileError& error) {
            return QStringLiteral("refused: ") + error.text();
        } catch (const SignatureError& error) {
            return QStringLiteral("signature: ") + error.text();
        } catch (const FetchError& error) {
            return error.text();
        }
        return {};
    }
    // Hidden files are included, so a partly written or temporary file left next to the target
    // would show up in the checks.
    QStringList filesInFolder() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString m_target;
    SignedSite m_site;
    HttpFetch m_http;
};

TEST_F(HttpFetchTest, AGoodFileIsFetchedWithHeadThenGetAndTheTwoHeaders)
{
    m_site.publish(QStringLiteral("Rivola1"), "new program");
    const QFile::Permissions executable
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_target, executable));
    EXPECT_EQ(fetch(), QString());
    EXPECT_EQ(contents(m_target), "new program");
    // The User bits depend on who runs the test, so they are masked out before comparing with the
    // owner and other bits set above.
    EXPECT_EQ(QFile::permissions(m_target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), executable);
    EXPECT_EQ(filesInFolder(), QStringList({QStringLiteral("Rivola1")}));
    // Each file is asked for with HEAD, then GET, and its signature the same way after it.
    EXPECT_EQ(m_site.server().requestLines(),
        QStringList({QStringLiteral("HEAD /rivola/ftp/Rivola1"), QStringLiteral("GET /rivola/ftp/Rivola1"),
            QStringLiteral("HEAD /rivola/ftp/Rivola1.sig"), QStringLiteral("GET /rivola/ftp/Rivola1.sig")}));
    for (const auto& seen : m_site.server().seen()) {
        EXPECT_EQ(seen.headers.value("accept"), "text/html, */*");
        EXPECT_EQ(seen.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    }
}

TEST_F(HttpFetchTest, AFailedFetchNeverReplacesTheExistingFile)
{
    const QByteArray body = "new program, long enough to be cut in half";
    const QByteArray path = SignedSite::pathOf(QStringLiteral("Rivola1"));
    // Each case arranges a fresh SignedSite; signatureFault says whether the failure must be
    // reported as a SignatureError.
    const struct {
        const char* what;
        std::function<void(SignedSite&)> arrange;
        bool signatureFault;
    } cases[] = {
        {"404 on HEAD", [](SignedSite&) {}, false},
        {"404 on GET only",
            [&](SignedSite& site) {
                site.publish(QStringLiteral("Rivola1"), body);
                site.server().set(path, Answer {200, body, {}, -1, false, 404});
            },
            false},
        {"a body cut short",
            [&](SignedSite& site) {
                site.publish(QStringLiteral("Rivola1"), body);
                site.server().set(path, Answer {200, body, {}, -1, true, 0});
            },
            false},
        {"a redirect loop",
            [&](SignedSite& site) {
                site.publish(QStringLiteral("Rivola1"), body);
                site.server().set(path, Answer {302, {}, "/rivola/ftp/loop", -1, false, 0});
                site.server().set("/rivola/ftp/loop", Answer {302, {}, path, -1, false, 0});
            },
            false},
        {"a wrong signature",
            [&](SignedSite& site) { site.publish(QStringLiteral("Rivola1"), body, SignedSite::Signature::Wrong); },
            true},
        {"a missing signature",
            [&](SignedSite& site) { site.publish(QStringLiteral("Rivola1"), body, SignedSite::Signature::Missing); },
            true},
        {"a signature file far too large",
            [&](SignedSite& site) {
                site.publish(QStringLiteral("Rivola1"), body);
                site.server().setFile(path + ".sig", QByteArray(100000, 's'));
            },
            true},
        {"a signature of the body the server then sends cut short",
            [&](SignedSite& site) {
                // The signature fits the half that arrives, so only the cut transfer or the
                // entry's full size can reject it, and the error must not be a signature fault.
                site.publish(QStringLiteral("Rivola1"), body.left(body.size() / 2));
                site.server().set(path, Answer {200, body, {}, -1, true, 0});
            },
            false},
    };
    for (const auto& c : cases) {
        // SetUp restores the old target before each case; the site is local to the loop, so no
        // answers carry over between cases.
        SetUp();
        SignedSite site;
        c.arrange(site);
        QString error;
        try {
            m_http.fetchSignedFile(QUrl(site.base() + QStringLiteral("ftp/Rivola1")), m_target, site.publicKey(),
                entryOf(QStringLiteral("Rivola1"), body));
        } catch (const SignatureError& e) {
            error = QStringLiteral("signature: ") + e.text();
        } catch (const FetchError& e) {
            error = e.text();
        }
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(error.startsWith(QStringLiteral("signature: ")), c.signatureFault)
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Rivola1"))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(contents(m_target), "old program") << c.what;
        EXPECT_EQ(filesInFolder(), QStringList({QStringLiteral("Rivola1")})) << c.what;
    }
}

// A body is taken only up to the size its entry lists, and no request outlives the deadline.
TEST_F(HttpFetchTest, ABodyIsTakenOnlyUpToItsListedSizeAndUntilTheDeadline)
{
    const QByteArray path = SignedSite::pathOf(QStringLiteral("Rivola1"));
    const struct {
        const char* what;
        std::function<void(SignedSite&)> arrange;
        int deadlineMs; // -1: none; 0: already passed
        // The first case sends "new program!", 12 bytes against the 11 listed for "new program",
        // one more than allowed.
        const char* error;
    } cases[] = {
        {"one byte more than listed", [](SignedSite& site) { site.publish(QStringLiteral("Rivola1"), "new program!"); },
            -1, "refused: Rivola1: 公開されたファイルの一覧の大きさ（11 バイト）を超えて送られてきました。"},
        {"400 MB announced, the connection then held open",
            [&](SignedSite& site) {
                // Only 3 bytes are sent, so the refusal comes from the announced length, before
                // the held connection could stall the fetch.
                site.server().set(path, Answer {200, "new", {}, 400 * 1024 * 1024, false, 0});
            },
            -1, "refused: Rivola1: 公開されたファイルの一覧の大きさ（11 バイト）を超えて送られてきました。"},
        {"one byte every 50 ms",
            [&](SignedSite& site) {
                site.publish(QStringLiteral("Rivola1"), "new program");
                // At 50 ms a byte the 11 bytes need about 550 ms, past the 300 ms deadline.
                site.server().setDrip(path, 50);
            },
            300, "Rivola1: 決められた時間内にダウンロードが終わりませんでした。"},
        {"a deadline already passed", [](SignedSite& site) { site.publish(QStringLiteral("Rivola1"), "new program"); },
            0, "Rivola1: 決められた時間内にダウンロードが終わりませんでした。"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The fixture's m_site lives through every case, so an answer set for the path by an
        // earlier case is dropped first.
        m_site.server().remove(path);
        c.arrange(m_site);
        // A QDeadlineTimer made from milliseconds starts counting now; 0 has expired already.
        m_http.setDeadline(c.deadlineMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(c.deadlineMs));
        EXPECT_EQ(fetch(), QString::fromUtf8(c.error)) << c.what;
        EXPECT_EQ(contents(m_target), "old program") << c.what;
        EXPECT_EQ(filesInFolder(), QStringList({QStringLiteral("Rivola1")})) << c.what;
    }

    // A small file fetched into memory has a fixed limit of its own.
    m_http.setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    m_site.publish(QStringLiteral("Rivola1cfg.ini"), "[1.0.0.1]\n");
    const QUrl config = address(QStringLiteral("Rivola1cfg.ini"));
    EXPECT_EQ(m_http.fetchSignedBytes(config, m_site.publicKey(), 10), "[1.0.0.1]\n");
    EXPECT_THROW(m_http.fetchSignedBytes(config, m_site.publicKey(), 9), RefusedFileError);
}

TEST_F(HttpFetchTest, RedirectsAreFollowedUpToFiveTimesOnlyWhenAsked)
{
    m_site.publish(QStringLiteral("final"), "new program");
    // The signature is served under the name asked for, Rivola1.sig, while the body itself ends at
    // final.
    m_site.server().setFile(SignedSite::pathOf(QStringLiteral("Rivola1")) + ".sig", m_site.sign("new program"));
    // Chains hops redirects from Rivola1 to final, alternating 301 and 307; chain(2) gives Rivola1
    // to /hop1 by 301, then /hop1 to final by 307.
    const auto chain = [this](int hops) {
        for (int i = 0; i < hops; ++i) {
            const QByteArray from
                = i == 0 ? SignedSite::pathOf(QStringLiteral("Rivola1")) : "/hop" + QByteArray::number(i);
            const QByteArray to
                = i + 1 == hops ? SignedSite::pathOf(QStringLiteral("final")) : "/hop" + QByteArray::number(i + 1);
            m_site.server().set(from, Answer {i % 2 ? 307 : 301, {}, to, -1, false, 0});
        }
    };
    chain(5);
    EXPECT_EQ(fetch(), QString());
    EXPECT_EQ(contents(m_target), "new program");
    // The GET goes to where the HEAD ended.
    const QStringList lines = m_site.server().requestLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("GET /rivola/ftp/final"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("GET /rivola/ftp/Rivola1")))
        << lines.join(QLatin1Char('|')).toStdString();

    SetUp();
    // SetUp turns following back on; the six set() calls overwrite the earlier chain from Rivola1
    // onwards, one hop too many.
    chain(6);
    EXPECT_TRUE(fetch().contains(QStringLiteral("転送の回数"))) << fetch().toStdString();
    EXPECT_EQ(contents(m_target), "old program");

    SetUp();
    // Rivola1 now points straight at final, and with following off the single redirect alone must
    // fail the fetch.
    chain(1);
    m_http.setFollowRedirects(false);
    EXPECT_FALSE(fetch().isEmpty());
    EXPECT_EQ(contents(m_target), "old program");
}

TEST_F(HttpFetchTest, AProxyCarriesEveryRequestAndOneThatRefusesFailsTheFetch)
{
    // The test server plays the proxy: it sees the full addresses of a site that does not exist.
    m_site.publish(QStringLiteral("Rivola1"), "new program");
    // Every request goes to the test server as proxy, which records the full address as its
    // target.
    m_http.setProxy(QStringLiteral("127.0.0.1"), m_site.server().port());
    m_http.fetchSignedFile(QUrl(QStringLiteral("http://download.rivola.invalid/rivola/ftp/Rivola1")), m_target,
        m_site.publicKey(), entryOf(QStringLiteral("Rivola1"), "new program"));
    EXPECT_EQ(contents(m_target), "new program");
    // Four requests, HEAD and GET for the file and for its signature, all through the proxy.
    ASSERT_EQ(m_site.server().seen().size(), 4);
    for (const auto& seen : m_site.server().seen())
        EXPECT_TRUE(seen.target.startsWith("http://download.rivola.invalid/rivola/ftp/Rivola1"))
            << seen.target.constData();

    SetUp();
    // A proxy nobody listens on must fail as a fetch error, not as a signature fault.
    m_http.setProxy(QStringLiteral("127.0.0.1"), closedPort());
    const QString error = fetch();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.startsWith(QStringLiteral("signature: "))) << error.toStdString();
    EXPECT_EQ(contents(m_target), "old program");
}

} // namespace
} // namespace rivola
