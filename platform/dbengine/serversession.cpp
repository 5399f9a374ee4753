#include "platform/dbengine/serversession.h"

#include "platform/dbengine/servererror.h"
#include "platform/dbengine/storeconnection.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cstring>

#include <libpq-fe.h>

namespace rivola {

namespace {

// The first half of the two-number key of a build's claim; the second is the hash of its name.
constexpr int kBuildClaimClass = 74673482;

QMutex& passwordsMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> kept;
    return kept;
}

// Connects as the table layer does: the address comes last, so its own options win; the kept
// password goes in as a connection parameter, never into the address.
PGconn* connectTo(const QString& address)
{
    const QByteArray uri = address.toUtf8();
    const QByteArray password = ServerPassword(address).toUtf8();
    const char* const keywords[]
        = {"connect_timeout", "fallback_application_name", "client_encoding", "password", "dbname", nullptr};
    const char* const values[]
        = {"10", "Rivola", "UTF8", password.isEmpty() ? nullptr : password.constData(), uri.constData(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

bool pingAnswered(const QString& address)
{
    const QByteArray uri = address.toUtf8();
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"10", uri.constData(), nullptr};
    return PQpingParams(keywords, values, 1) == PQPING_OK;
}

} // namespace

void SetServerPassword(const QString& address, const QString& password)
{
    QMutexLocker guard(&passwordsMutex());
    if (password.isEmpty())
        passwords().remove(address);
    else
        passwords().insert(address, password);
}

QString ServerPassword(const QString& address)
{
    QMutexLocker guard(&passwordsMutex());
    return passwords().value(address);
}

ServerAccess CheckServerAccess(const QString& address)
{
    PGconn* connection = connectTo(address);
    const bool open = PQstatus(connection) == CONNECTION_OK;
    const bool needsPassword = !open && PQconnectionNeedsPassword(connection) != 0;
    PQfinish(connection);
    if (open)
        return ServerAccess::Open;
    if (needsPassword)
        return ServerAccess::NeedsPassword;
    // A server that answers the ping but not the connection refused the login, the database or
    // the rights.
    return pingAnswered(address) ? ServerAccess::Refused : ServerAccess::Unreachable;
}

ServerSession::ServerSession(const QString& address)
    : m_address(address)
    , m_connection(connectTo(address))
{
    if (PQstatus(m_connection) == CONNECTION_OK)
        return;
    const bool needsPassword = PQconnectionNeedsPassword(m_connection) != 0;
    PQfinish(m_connection);
    m_connection = nullptr;
    if (needsPassword || pingAnswered(address))
        throw ServerRefusedError(address, QString());
    throw ServerUnreachableError(address, QString());
}

ServerSession::~ServerSession()
{
    // The server gives a closed connection's locks back only once its process for the connection
    // has ended, a moment later: given back here, they are free when this returns.
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK)
        PQclear(PQexec(m_connection, "SELECT pg_advisory_unlock_all()"));
    PQfinish(m_connection);
}

bool ServerSession::tryLock(std::int64_t key, Mode mode)
{
    return run(mode == Mode::Shared ? "pg_try_advisory_lock_shared" : "pg_try_advisory_lock", key);
}

void ServerSession::unlock(std::int64_t key, Mode mode)
{
    run(mode == Mode::Shared ? "pg_advisory_unlock_shared" : "pg_advisory_unlock", key);
}

void ServerSession::claimBuild(const QString& temporaryName)
{
    runOnName("pg_try_advisory_lock", temporaryName);
}

void ServerSession::dropUnclaimedBuilds()
{
    // The names TemporaryTableName gives: "." + table + "~" + eight hexadecimal digits.
    PGresult* result = exec("SELECT c.relname FROM pg_class c WHERE c.relkind = 'r' "
                            "AND c.relnamespace = current_schema()::regnamespace "
                            "AND c.relname ~ '^\\..+~[0-9a-f]{8}$'");
    QStringList names;
    for (int row = 0; row < PQntuples(result); ++row)
        names << QString::fromUtf8(PQgetvalue(result, row, 0));
    PQclear(result);
    for (const QString& name : names) {
        // A build whose claim this connection gets has no program left to finish it.
        if (!runOnName("pg_try_advisory_lock", name))
            continue;
        PQclear(exec((QStringLiteral("DROP TABLE IF EXISTS ") + QuoteName(name)).toUtf8()));
        runOnName("pg_advisory_unlock", name);
    }
}

bool ServerSession::run(const char* function, std::int64_t key)
{
    const QByteArray value = QByteArray::number(static_cast<qint64>(key));
    const char* const values[] = {value.constData()};
    const QByteArray sql = QByteArray("SELECT ") + function + "($1::bigint)";
    PGresult* result = PQexecParams(m_connection, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const bool granted = PQntuples(result) == 1 && std::strcmp(PQgetvalue(result, 0, 0), "t") == 0;
    PQclear(result);
    return granted;
}

// The claims of builds are locks of their own class, keyed by the hash of the build's name.
bool ServerSession::runOnName(const char* function, const QString& name)
{
    const QByteArray value = name.toUtf8();
    const char* const values[] = {value.constData()};
    const QByteArray sql
        = QByteArray("SELECT ") + function + "(" + QByteArray::number(kBuildClaimClass) + ", hashtext($1))";
    PGresult* result = PQexecParams(m_connection, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const bool granted = PQntuples(result) == 1 && std::strcmp(PQgetvalue(result, 0, 0), "t") == 0;
    PQclear(result);
    return granted;
}

PGresult* ServerSession::exec(const QByteArray& sql)
{
    PGresult* result = PQexec(m_connection, sql.constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(result);
    return result;
}

void ServerSession::fail(PGresult* result) const
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QString sqlState = state ? QString::fromLatin1(state) : QStringLiteral("08006");
    PQclear(result);
    if (PQstatus(m_connection) != CONNECTION_OK)
        throw ServerConnectionLostError(m_address, QString());
    throw ServerError(sqlState, m_address, QString());
}

} // namespace rivola
