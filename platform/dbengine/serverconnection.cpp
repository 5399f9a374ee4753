#include "platform/dbengine/serverconnection.h"

#include "platform/dbengine/servererror.h"
#include "platform/dbengine/serversession.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace rivola {

namespace {

// The lock every writing transaction takes first. Advisory locks belong to one database of the
// server, so databases of other offices on the same server do not wait for each other.
constexpr const char* kLockWritersSql = "SELECT pg_advisory_xact_lock(7467348215)";

// Dates are whole days since 1899-12-30 in the table layer and calendar dates on the server.
constexpr const char* kDayZero = "DATE '1899-12-30'";

// The result format of the table layer's statements: binary.
constexpr int kBinaryResults = 1;

// How long a connection attempt waits for an answer unless the address says otherwise.
constexpr const char* kConnectTimeoutSeconds = "10";

// The highest "$n" of a statement: the number of parameters it takes.
int parameterCount(const QByteArray& sql)
{
    int highest = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != '$')
            continue;
        int number = 0;
        qsizetype j = i + 1;
        for (; j < sql.size() && sql[j] >= '0' && sql[j] <= '9'; ++j)
            number = number * 10 + (sql[j] - '0');
        highest = std::max(highest, number);
        i = j - 1;
    }
    return highest;
}

std::int64_t parseInteger(const char* text, int length)
{
    std::int64_t value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

// Result rows come in the server's binary form, which it sends without formatting numbers as
// text and which is read without parsing: integers big-endian in 2, 4 or 8 bytes as the column's
// type has them, floats as the 8 bytes of their IEEE value, texts as their UTF-8 bytes.
std::uint64_t bigEndian(const char* bytes, int length)
{
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::int64_t binaryInteger(const char* bytes, int length)
{
    switch (length) {
    case 2:
        return static_cast<std::int16_t>(bigEndian(bytes, 2));
    case 4:
        return static_cast<std::int32_t>(bigEndian(bytes, 4));
    case 8:
        return static_cast<std::int64_t>(bigEndian(bytes, 8));
    default:
        throw std::logic_error("an integer column of an unexpected size");
    }
}

double binaryFloat(const char* bytes, int length)
{
    if (length != 8)
        throw std::logic_error("a float column of an unexpected size");
    return std::bit_cast<double>(bigEndian(bytes, 8));
}

QString declaredType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::SmallInt:
        return QStringLiteral("smallint");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::String:
        // A column's size counts Shift-JIS bytes, which the table layer cuts to before a text is
        // stored; the server counts characters, of which there are never more.
        return QStringLiteral("varchar(%1)").arg(field.size);
    }
    return QString();
}

// A value in the text form the server reads for its type; null stays a null QByteArray.
QByteArray valueText(const FieldValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QByteArray::number(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return QByteArray::number(*real, 'g', 17); // enough digits to give back the same double
    if (const auto* text = std::get_if<QString>(&value))
        return text->toUtf8();
    return QByteArray();
}

// The values of one field over many rows as an array in the server's text form: every text
// element quoted (so a text "NULL" or one with commas stays itself), NULL for a null.
QByteArray arrayText(const std::vector<std::vector<FieldValue>>& rows, std::size_t field)
{
    QByteArray array;
    array.reserve(static_cast<qsizetype>(rows.size() * 8 + 2));
    array += '{';
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row > 0)
            array += ',';
        const FieldValue& value = rows[row][field];
        if (std::holds_alternative<std::monostate>(value)) {
            array += "NULL";
        } else if (const auto* text = std::get_if<QString>(&value)) {
            array += '"';
            for (const char c : text->toUtf8()) {
                if (c == '"' || c == '\\')
                    array += '\\';
                array += c;
            }
            array += '"';
        } else {
            array += valueText(value);
        }
    }
    array += '}';
    return array;
}

class ServerStatement : public StoreStatement {
public:
    ServerStatement(const ServerConnection& connection, QByteArray sql, QByteArray name, QString table)
        : m_connection(connection)
        , m_sql(std::move(sql))
        , m_name(std::move(name))
        , m_parameters(static_cast<std::size_t>(parameterCount(m_sql)))
        , m_table(std::move(table))
    {
    }
    ~ServerStatement() override { PQclear(m_result); }

    void bindInteger(int parameter, std::int64_t value) override { at(parameter) = QByteArray::number(value); }

    void bindRow(int firstParameter, const std::vector<FieldValue>& row) override
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            at(firstParameter + static_cast<int>(i)) = valueText(row[i]);
    }

    void bindColumns(int firstParameter, const std::vector<std::vector<FieldValue>>& rows) override
    {
        if (rows.empty())
            throw std::logic_error("no rows to bind");
        for (std::size_t field = 0; field < rows.front().size(); ++field)
            at(firstParameter + static_cast<int>(field)) = arrayText(rows, field);
    }

    bool step() override
    {
        if (!m_result) {
            std::vector<const char*> values;
            values.reserve(m_parameters.size());
            for (const QByteArray& value : m_parameters)
                values.push_back(value.isNull() ? nullptr : value.constData());
            PGresult* result = nullptr;
            if (m_runs++ == 0) {
                // Most statements of an action run once: parsed and run in one round trip.
                result = PQexecParams(m_connection.handle(), m_sql.constData(), static_cast<int>(values.size()),
                    nullptr, values.data(), nullptr, nullptr, kBinaryResults);
            } else {
                // One that runs again (a walk, a batch of rows) is parsed and planned once.
                if (!m_prepared) {
                    PGresult* prepared
                        = PQprepare(m_connection.handle(), m_name.constData(), m_sql.constData(), 0, nullptr);
                    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
                        m_connection.fail(prepared, m_table);
                    PQclear(prepared);
                    m_prepared = true;
                }
                result = PQexecPrepared(m_connection.handle(), m_name.constData(), static_cast<int>(values.size()),
                    values.data(), nullptr, nullptr, kBinaryResults);
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
                m_connection.fail(result, m_table);
            m_result = result;
            m_rows = PQntuples(result);
            m_row = 0;
        } else {
            ++m_row;
        }
        if (m_row < m_rows)
            return true;
        reset();
        return false;
    }

    void reset() noexcept override
    {
        PQclear(m_result);
        m_result = nullptr;
        m_rows = 0;
        m_row = 0;
    }

    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    std::int64_t integer(int column) const override
    {
        return binaryInteger(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    QString text(int column) const override
    {
        return QString::fromUtf8(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }

    void readRow(int firstColumn, const std::vector<FieldDef>& fields, std::vector<FieldValue>& row) const override
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = firstColumn + static_cast<int>(i);
            FieldValue& value = row[i];
            if (PQgetisnull(m_result, m_row, column)) {
                value = FieldValue();
                continue;
            }
            const char* text = PQgetvalue(m_result, m_row, column);
            const int length = PQgetlength(m_result, m_row, column);
            switch (fields[i].type) {
            case FieldType::Float:
                value = binaryFloat(text, length);
                break;
            case FieldType::String:
                value = QString::fromUtf8(text, length);
                break;
            default:
                value = binaryInteger(text, length);
                break;
            }
        }
    }

private:
    QByteArray& at(int parameter)
    {
        if (parameter < 1 || static_cast<std::size_t>(parameter) > m_parameters.size())
            throw std::logic_error("a statement parameter out of range");
        return m_parameters[static_cast<std::size_t>(parameter) - 1];
    }

    const ServerConnection& m_connection;
    QByteArray m_sql;
    QByteArray m_name;
    std::vector<QByteArray> m_parameters;
    QString m_table;
    int m_runs = 0;
    bool m_prepared = false;
    PGresult* m_result = nullptr;
    int m_rows = 0;
    int m_row = 0;
};

} // namespace

ServerConnection::ServerConnection(QString address, int busyTimeoutMs, const QString& table)
    : m_address(std::move(address))
{
    const QByteArray uri = m_address.toUtf8();
    // A password asked for in this run goes in as a parameter, never into the address.
    const QByteArray password = ServerPassword(m_address).toUtf8();
    // The address comes last, so a connect_timeout of its own wins over ours.
    const char* const keywords[]
        = {"connect_timeout", "fallback_application_name", "client_encoding", "password", "dbname", nullptr};
    const char* const values[] = {kConnectTimeoutSeconds, "Rivola", "UTF8",
        password.isEmpty() ? nullptr : password.constData(), uri.constData(), nullptr};
    m_connection = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(m_connection) != CONNECTION_OK) {
        const bool needsPassword = PQconnectionNeedsPassword(m_connection) != 0;
        PQfinish(m_connection);
        m_connection = nullptr;
        // A server that answers the ping but not the connection refused the login, the
        // database or the rights; one that does not answer cannot be reached.
        if (needsPassword || PQpingParams(keywords, values, 1) == PQPING_OK)
            throw ServerRefusedError(m_address, table);
        throw ServerUnreachableError(m_address, table);
    }
    command(QByteArray("SET lock_timeout = " + QByteArray::number(std::max(busyTimeoutMs, 1))).constData(), table);
}

ServerConnection::~ServerConnection()
{
    PQfinish(m_connection);
}

PGresult* ServerConnection::run(const QByteArray& sql, const std::vector<QByteArray>& parameters, const QString& table)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const QByteArray& value : parameters)
        values.push_back(value.isNull() ? nullptr : value.constData());
    PGresult* result = PQexecParams(
        m_connection, sql.constData(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, table);
    return result;
}

void ServerConnection::fail(PGresult* result, const QString& table) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString sqlState = state ? QString::fromLatin1(state) : QString();
    PQclear(result);
    if (PQstatus(m_connection) != CONNECTION_OK)
        throw ServerConnectionLostError(m_address, table);
    // A failure without a code of its own came from libpq, not from the server.
    throw ServerError(sqlState.isEmpty() ? QStringLiteral("XX000") : sqlState, m_address, table);
}

void ServerConnection::command(const char* sql, const QString& table)
{
    PGresult* result = PQexec(m_connection, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result, table);
    PQclear(result);
}

void ServerConnection::lockWriters(const QString& table)
{
    command(kLockWritersSql, table);
}

bool ServerConnection::tableExists(const QString& table)
{
    PGresult* result = run("SELECT to_regclass($1)::oid", {QuoteName(table).toUtf8()}, table);
    const bool exists = PQntuples(result) == 1 && !PQgetisnull(result, 0, 0);
    if (exists)
        m_tableIds.insert(table, QString::fromLatin1(PQgetvalue(result, 0, 0)));
    PQclear(result);
    return exists;
}

bool ServerConnection::createTable(const TableDef& definition)
{
    QStringList columns;
    if (definition.primaryKey.isEmpty())
        columns << QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    for (const FieldDef& field : definition.fields)
        columns << QuoteName(field.name) + QLatin1Char(' ') + declaredType(field)
                + (field.required ? QStringLiteral(" NOT NULL") : QString());
    if (!definition.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString& name : definition.primaryKey)
            key << QuoteName(name);
        columns << QStringLiteral("PRIMARY KEY (") + key.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    const QByteArray sql = (QStringLiteral("CREATE TABLE ") + QuoteName(definition.name) + QLatin1Char('(')
        + columns.join(QLatin1Char(',')) + QLatin1Char(')'))
                               .toUtf8();

    // Programs that start at once on an empty database each try to create the tables: the
    // writers' lock lets one at a time look and create, so the others find the table made.
    command("BEGIN", definition.name);
    try {
        lockWriters(definition.name);
        if (tableExists(definition.name)) {
            command("ROLLBACK", definition.name);
            return false;
        }
        PQclear(run(sql, {}, definition.name));
        command("COMMIT", definition.name);
    } catch (...) {
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
    return true;
}

void ServerConnection::dropTable(const QString& table)
{
    PQclear(run((QStringLiteral("DROP TABLE ") + QuoteName(table)).toUtf8(), {}, table));
    m_tableIds.remove(table);
}

bool ServerConnection::renameTable(const QString& built, const QString& table, bool replace)
{
    command("BEGIN", table);
    try {
        lockWriters(table);
        const bool taken = tableExists(table);
        if (taken && !replace) {
            PQclear(run((QStringLiteral("DROP TABLE ") + QuoteName(built)).toUtf8(), {}, table));
        } else {
            if (taken)
                PQclear(run((QStringLiteral("DROP TABLE ") + QuoteName(table)).toUtf8(), {}, table));
            PQclear(run(
                (QStringLiteral("ALTER TABLE ") + QuoteName(built) + QStringLiteral(" RENAME TO ") + QuoteName(table))
                    .toUtf8(),
                {}, table));
        }
        command("COMMIT", table);
        m_tableIds.remove(built);
        m_tableIds.remove(table);
        return !taken || replace;
    } catch (...) {
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
}

QString ServerConnection::sourceOf(const QString& table, bool)
{
    if (!tableExists(table))
        throw ServerError(QStringLiteral("42P01"), m_address, table);
    return QuoteName(table);
}

std::unique_ptr<StoreStatement> ServerConnection::prepare(const QString& sql, const QString& table)
{
    // The server parses the statement when it first runs, in the same round trip.
    return std::make_unique<ServerStatement>(*this, sql.toUtf8(), "rivola" + QByteArray::number(++m_statements), table);
}

QString ServerConnection::rowsFromArrays(const std::vector<FieldDef>& fields, int firstParameter) const
{
    QStringList arrays;
    QStringList names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldType type = fields[i].type;
        const QString element = type == FieldType::Float ? QStringLiteral("::float8[]")
            : type == FieldType::String                  ? QStringLiteral("::text[]")
                                                         : QStringLiteral("::bigint[]");
        arrays << parameter(firstParameter + static_cast<int>(i)) + element;
        names << QLatin1Char('c') + QString::number(i + 1);
    }
    return QStringLiteral("unnest(") + arrays.join(QLatin1Char(',')) + QStringLiteral(") AS r(")
        + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString ServerConnection::layoutQuery(const QString& table, const QString&) const
{
    // The columns as the table layer declares them, the hidden row id of a table without a key
    // left out. The table's object id is a number the server gave when the table was looked up.
    return QStringLiteral(
        "SELECT a.attnum, a.attname, "
        "CASE t.typname WHEN 'int2' THEN 'SMALLINT' WHEN 'int4' THEN 'INTEGER' WHEN 'float8' THEN 'FLOAT' "
        "WHEN 'bool' THEN 'BOOLEAN' WHEN 'date' THEN 'DATE' "
        "WHEN 'varchar' THEN 'VARCHAR(' || (a.atttypmod - 4) || ')' ELSE t.typname END, "
        "a.attnotnull::int, NULL, "
        "CASE WHEN i.indkey IS NULL OR a.attname = 'rowid' THEN 0 "
        "ELSE COALESCE(array_position(i.indkey::int2[], a.attnum) - array_lower(i.indkey::int2[], 1) + 1, 0) END "
        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
        "WHERE a.attrelid = %1 AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'rowid' "
        "ORDER BY a.attnum")
        .arg(m_tableIds.value(table).toLongLong());
}

QString ServerConnection::readColumn(const FieldDef& field) const
{
    switch (field.type) {
    case FieldType::Boolean:
        return QuoteName(field.name) + QStringLiteral("::int");
    case FieldType::Date:
        return QLatin1Char('(') + QuoteName(field.name) + QStringLiteral(" - ") + QLatin1String(kDayZero)
            + QLatin1Char(')');
    default:
        return QuoteName(field.name);
    }
}

QString ServerConnection::writeColumn(const FieldDef& field, const QString& parameter) const
{
    switch (field.type) {
    case FieldType::Boolean:
        return parameter + QStringLiteral("::integer::boolean");
    case FieldType::Date:
        return QLatin1String(kDayZero) + QStringLiteral(" + ") + parameter + QStringLiteral("::integer");
    default:
        return parameter;
    }
}

std::int64_t ServerConnection::lastInsertRowId()
{
    PGresult* result = run("SELECT lastval()", {}, QString());
    const std::int64_t id = parseInteger(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
    PQclear(result);
    return id;
}

EngineError ServerConnection::damagedTable(const QString& table) const
{
    return ServerDamagedTableError(m_address, table);
}

void ServerConnection::begin(TransactionKind kind)
{
    if (kind == TransactionKind::Read) {
        // One snapshot for the whole transaction: reads of several tables agree with each other.
        command("BEGIN ISOLATION LEVEL REPEATABLE READ", QString());
        return;
    }
    command("BEGIN", QString());
    try {
        lockWriters(QString());
    } catch (...) {
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
}

void ServerConnection::commit(TransactionKind)
{
    PGresult* result = PQexec(m_connection, "COMMIT");
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        fail(result, QString());
    // After a failed statement the server ends the transaction with a rollback, even when asked
    // to commit.
    const bool committed = std::strcmp(PQcmdStatus(result), "COMMIT") == 0;
    PQclear(result);
    if (!committed)
        throw ServerTransactionAbortedError(m_address);
}

void ServerConnection::rollback()
{
    PGresult* result = PQexec(m_connection, "ROLLBACK");
    // A broken connection has rolled back on the server already.
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQstatus(m_connection) == CONNECTION_OK)
        fail(result, QString());
    PQclear(result);
}

} // namespace rivola
