#include "platform/dbengine/database.h"

#include "platform/dbengine/sqliteconnection.h"
#include "platform/dbengine/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace rivola {

namespace {

const QStringList kTableExtensions = {QStringLiteral(".dat"), QStringLiteral(".idx"), QStringLiteral(".blb")};

bool isIntegerType(FieldType type)
{
    return type != FieldType::Float && type != FieldType::String;
}

// The declared column type; the table reads its layout back from these names when it opens.
QString declaredType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("FLOAT");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::String:
        // VARCHAR gives the column text affinity, so a text of digits stays a text.
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    }
    return QString();
}

QString createStatement(const TableDef& definition)
{
    QStringList columns;
    for (const FieldDef& field : definition.fields) {
        QString column = QuoteName(field.name) + QLatin1Char(' ') + declaredType(field);
        if (field.required)
            column += QStringLiteral(" NOT NULL");
        columns << column;
    }
    QString sql = QStringLiteral("CREATE TABLE ") + StoredTableName() + QStringLiteral(" (")
        + columns.join(QStringLiteral(", "));
    if (!definition.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString& name : definition.primaryKey)
            key << QuoteName(name);
        sql += QStringLiteral(", PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QStringLiteral(")) WITHOUT ROWID");
    } else {
        sql += QLatin1Char(')');
    }
    return sql;
}

void checkDefinition(const TableDef& definition)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(definition.name).hasMatch() || definition.fields.empty())
        throw std::invalid_argument("table definition without a valid name or without fields");
    for (const FieldDef& field : definition.fields) {
        if (!identifier.match(field.name).hasMatch())
            throw std::invalid_argument("field without a valid name");
        if (field.type == FieldType::String && field.size <= 0)
            throw std::invalid_argument("string field without a size");
    }
    for (const QString& name : definition.primaryKey) {
        const auto field = std::find_if(definition.fields.begin(), definition.fields.end(),
            [&](const FieldDef& candidate) { return candidate.name == name; });
        if (field == definition.fields.end() || !isIntegerType(field->type))
            throw std::invalid_argument("primary key columns must be integer fields of the table");
    }
}

} // namespace

Database::Database(const QString& folder)
    : m_folder(QDir::fromNativeSeparators(folder))
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

Database::~Database()
{
    for (Table* table : std::vector<Table*>(m_openTables))
        table->close();
    if (m_inTransaction) {
        try {
            rollback();
        } catch (...) {
            // Closing the connection below rolls back whatever is left.
        }
    }
    m_connection.reset();
}

QString Database::tableFile(const QString& table, const QString& extension) const
{
    return m_folder + table + extension;
}

bool Database::tableExists(const QString& table) const
{
    return QFileInfo::exists(tableFile(table, QStringLiteral(".dat")));
}

void Database::createTable(const TableDef& definition)
{
    checkDefinition(definition);
    if (!QFileInfo(m_folder).isDir())
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, definition.name);
    for (const QString& extension : kTableExtensions) {
        if (QFileInfo::exists(tableFile(definition.name, extension)))
            throw EngineError(EngineCode::TableExists, QStringLiteral("Table '%1' already exists").arg(definition.name),
                definition.name);
    }

    const QString file = tableFile(definition.name, QStringLiteral(".dat"));
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, createStatement(definition).toUtf8().constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        const int systemError = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close_v2(db);
        // A file left half made would read as a damaged table at the next start.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        // The folder is there and the file is not: a file that cannot be made is not allowed to be.
        if ((result & 0xff) == SQLITE_CANTOPEN)
            throw SqliteError(SQLITE_CANTOPEN, detail, EACCES, m_folder, definition.name);
        throw SqliteError(result, detail, systemError, m_folder, definition.name);
    }
    sqlite3_close_v2(db);
}

void Database::deleteTable(const QString& table)
{
    for (const Table* open : m_openTables) {
        if (open->name() == table)
            throw std::logic_error("a table is deleted while it is open");
    }
    closeConnectionWhenIdle();
    if (!QFileInfo(m_folder).isDir())
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, table);
    bool found = false;
    // The journal goes with the table: left behind, it would be played into a new table of the name.
    QStringList extensions = kTableExtensions;
    extensions << QStringLiteral(".dat-journal");
    for (const QString& extension : extensions) {
        QFile file(tableFile(table, extension));
        if (!file.exists())
            continue;
        found = true;
        if (!file.remove())
            throw EngineError(EngineCode::AccessDenied,
                QStringLiteral("Access to '%1' was denied (%2)").arg(file.fileName(), file.errorString()), table);
    }
    if (!found)
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, table);
}

void Database::startTransaction(TransactionKind kind)
{
    if (m_inTransaction)
        throw std::logic_error("a transaction is already running");
    if (!m_connection)
        throw std::logic_error("a transaction needs the tables it covers open");
    m_writing = kind == TransactionKind::Write;
    endReads();
    // IMMEDIATE takes the write locks of every attached file at once, waiting through the busy
    // timeout, instead of failing later when a read lock would have to become a write lock.
    m_connection->exec(
        kind == TransactionKind::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), QString());
    m_inTransaction = true;
}

void Database::commit()
{
    if (!m_inTransaction)
        throw std::logic_error("commit without a transaction");
    endReads();
    m_connection->exec(QStringLiteral("COMMIT"), QString());
    m_inTransaction = false;
    if (m_writing)
        m_connection->removeOrphanSuperJournals();
    closeConnectionWhenIdle();
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    endReads();
    m_inTransaction = false;
    const int result = sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed statement may have rolled the transaction back already.
    if (result != SQLITE_OK && !sqlite3_get_autocommit(m_connection->handle()))
        m_connection->fail(result, QString());
    closeConnectionWhenIdle();
}

SqliteConnection& Database::connectionFor(const QString& table)
{
    if (!m_connection)
        m_connection = std::make_unique<SqliteConnection>(m_folder, table, m_busyTimeoutMs);
    return *m_connection;
}

void Database::tableOpened(Table* table)
{
    m_openTables.push_back(table);
}

void Database::tableClosed(Table* table)
{
    std::erase(m_openTables, table);
    closeConnectionWhenIdle();
}

void Database::endReads()
{
    for (Table* table : m_openTables)
        table->endScan();
}

void Database::closeConnectionWhenIdle()
{
    if (m_openTables.empty() && !m_inTransaction)
        m_connection.reset();
}

Transaction::Transaction(Database& database, TransactionKind kind)
    : m_database(database)
{
    m_database.startTransaction(kind);
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_database.rollback();
    } catch (...) {
        // The error that ended the scope is the one to report; closing the connection finishes
        // the rollback.
    }
}

void Transaction::commit()
{
    m_database.commit();
    m_done = true;
}

} // namespace rivola
