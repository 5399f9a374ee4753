/*
 * Manages the tables of one database, kept either as per-table files in a folder or on a server.
 * Database shares one store connection: connectionFor opens it for the first table that asks, and
 * closeConnectionWhenIdle drops it once no table is open and no transaction runs, with tables
 * reporting in through tableOpened and tableClosed. New tables go through NewTableFile, which
 * builds under a temporary name held by a claim, renames the build into place, and discards it on
 * failure or when it is destroyed unplaced. Transaction starts a transaction when it is made and
 * rolls it back in its destructor unless commit returned.
 */
#include "platform/dbengine/database.h"

#include "platform/dbengine/serverconnection.h"
#include "platform/dbengine/serversession.h"
#include "platform/dbengine/sqliteconnection.h"
#include "platform/dbengine/table.h"
#include "platform/dbengine/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace rivola {

// Lists every file a table can own; deleteTable removes each of them that exists.
QStringList TableFileExtensions()
{
    // The journal goes with the table: left behind, it would be played into a new table of the name.
    return {QStringLiteral(".dat"), QStringLiteral(".idx"), QStringLiteral(".blb"), QStringLiteral(".dat-journal")};
}

namespace {

// Every type but Float and String counts as an integer, Boolean and Date included, and
// checkDefinition allows only these in a primary key.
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

// Every table file gets the same SQL table name, StoredTableName(), since each table has a file of
// its own. For a key on id, the statement ends with ", PRIMARY KEY (id)) WITHOUT ROWID" (the name
// as quoted by QuoteName), so rows are stored by the key; a table without a key keeps SQLite's
// rowid.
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

// Throws invalid_argument before anything is created. The table and field names must be
// identifiers, so they can go into SQL and file names unquoted. A string field needs a positive
// size, and each key column must name an integer field of the table.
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

// m_folder is the location text as it stands, and tableFile appends the table name and extension
// to it without adding a separator.
Database::Database(const QString& location)
    : m_location(DatabaseLocation::fromText(location))
    , m_folder(m_location.text())
{
}

Database::~Database()
{
    // Iterates over a copy, so the loop is unaffected if closing a table removes it from
    // m_openTables through tableClosed. The connection is reset last, after the tables and
    // transaction that use it.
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

// On a server, an open connection is reused; otherwise a short-lived connection answers just this
// question. In a folder, the .dat file alone decides.
bool Database::tableExists(const QString& table) const
{
    if (m_location.isServer()) {
        if (auto* open = dynamic_cast<ServerConnection*>(m_connection.get()))
            return open->tableExists(table);
        return ServerConnection(m_location.address(), m_busyTimeoutMs, table).tableExists(table);
    }
    return QFileInfo::exists(tableFile(table, QStringLiteral(".dat")));
}

bool Database::createTable(const TableDef& definition)
{
    checkDefinition(definition);
    if (m_location.isServer())
        return ServerConnection(m_location.address(), m_busyTimeoutMs, definition.name).createTable(definition);
    const QString file = tableFile(definition.name, QStringLiteral(".dat"));
    // A missing folder is reported as ENOENT and a denied one as EACCES. An existing table, or one
    // being created, makes the call return false without throwing.
    switch (CheckTableFile(m_folder, file).state) {
    case TableFileState::FolderMissing:
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, definition.name);
    case TableFileState::Denied:
        throw SqliteError(SQLITE_CANTOPEN, QString(), EACCES, m_folder, definition.name);
    case TableFileState::Missing:
        break;
    case TableFileState::Present:
    case TableFileState::InCreation:
        return false;
    }
    // Left-over .idx or .blb files without a .dat still block creation, reported as TableExists.
    for (const QString& extension : {QStringLiteral(".idx"), QStringLiteral(".blb")}) {
        const QString leftOver = tableFile(definition.name, extension);
        if (QFileInfo::exists(leftOver))
            throw EngineError(EngineCode::TableExists,
                QStringLiteral("テーブル '%1' を作成できません（以前のファイル '%2' が残っています）")
                    .arg(definition.name, leftOver),
                definition.name);
    }
    // putInPlace returns false when another table of the name appeared during the build; the build
    // is then discarded.
    NewTableFile created(*this, definition);
    return created.putInPlace();
}

// A table still open here is refused. Files that are missing are skipped, but finding none of them
// at all is reported as ENOENT. A failed removal throws, and the files removed before it stay
// gone.
void Database::deleteTable(const QString& table)
{
    for (const Table* open : m_openTables) {
        if (open->name() == table)
            throw std::logic_error("a table is deleted while it is open");
    }
    closeConnectionWhenIdle();
    if (m_location.isServer()) {
        ServerConnection(m_location.address(), m_busyTimeoutMs, table).dropTable(table);
        return;
    }
    if (!QFileInfo(m_folder).isDir())
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, table);
    bool found = false;
    for (const QString& extension : TableFileExtensions()) {
        QFile file(tableFile(table, extension));
        if (!file.exists())
            continue;
        found = true;
        if (!file.remove())
            throw EngineError(EngineCode::AccessDenied,
                QStringLiteral("テーブル '%1' のファイル '%2' を削除できません（%3）")
                    .arg(table, file.fileName(), file.errorString()),
                table);
    }
    if (!found)
        throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, m_folder, table);
}

void Database::removeLeftOverBuilds()
{
    // A build on a server is claimed by a session lock of its program, which goes with the
    // program however it ends: a build table nobody claims was cut off.
    if (m_location.isServer()) {
        ServerSession(m_location.address()).dropUnclaimedBuilds();
        return;
    }
    // Temporary files are recognised by their name. A journal is removed only once its table file
    // is gone, and a build file only when claimExisting succeeds, that is, when no running build
    // holds it.
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!IsTemporaryTableFile(name))
            continue;
        const QString path = folder.filePath(name);
        if (name.endsWith(QLatin1String("-journal"))) {
            // A build's journal never outlives its table file.
            if (!QFileInfo::exists(path.chopped(8)))
                QFile::remove(path);
            continue;
        }
        BuildClaim claim;
        if (!claim.claimExisting(path))
            continue;
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
    }
}

// The connection exists only while a table is open, so a transaction needs one. Scans are ended
// before begin so that none straddles the start, and m_writing keeps the kind for commit.
void Database::startTransaction(TransactionKind kind)
{
    if (m_inTransaction)
        throw std::logic_error("a transaction is already running");
    if (!m_connection)
        throw std::logic_error("a transaction needs the tables it covers open");
    m_writing = kind == TransactionKind::Write;
    endReads();
    m_connection->begin(kind);
    m_inTransaction = true;
}

// On a server, a refused commit clears the transaction state. In a folder, m_inTransaction stays
// set, so a later rollback, such as from Transaction's destructor, still runs.
void Database::commit()
{
    if (!m_inTransaction)
        throw std::logic_error("commit without a transaction");
    endReads();
    try {
        m_connection->commit(m_writing ? TransactionKind::Write : TransactionKind::Read);
    } catch (...) {
        // A commit the store refused has ended the transaction all the same.
        if (m_location.isServer()) {
            m_inTransaction = false;
            closeConnectionWhenIdle();
        }
        throw;
    }
    m_inTransaction = false;
    closeConnectionWhenIdle();
}

// Without a transaction this returns quietly, so destructors can call it freely. The state is
// cleared before the store's rollback, so even if that throws, no transaction is counted any
// longer.
void Database::rollback()
{
    if (!m_inTransaction)
        return;
    endReads();
    m_inTransaction = false;
    m_connection->rollback();
    closeConnectionWhenIdle();
}

// The connection is created for the first table that asks and then serves the later ones as well,
// until closeConnectionWhenIdle drops it.
StoreConnection& Database::connectionFor(const QString& table)
{
    if (!m_connection) {
        if (m_location.isServer())
            m_connection = std::make_unique<ServerConnection>(m_location.address(), m_busyTimeoutMs, table);
        else
            m_connection = std::make_unique<SqliteConnection>(m_folder, table, m_busyTimeoutMs);
    }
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

// Runs after each table closes and each transaction ends, so an idle database holds no connection.
void Database::closeConnectionWhenIdle()
{
    if (m_openTables.empty() && !m_inTransaction)
        m_connection.reset();
}

// checkDefinition runs again because a NewTableFile can be made without createTable. On a server,
// the temporary name is claimed by a session before the table is created under that name.
NewTableFile::NewTableFile(Database& database, const TableDef& definition)
    : m_database(database)
    , m_table(definition.name)
    , m_claim(std::make_unique<BuildClaim>())
{
    checkDefinition(definition);
    if (m_database.location().isServer()) {
        // A table of the server, created whole in one transaction under a name no table has.
        m_temporaryName = TemporaryTableName(m_table);
        m_serverClaim = std::make_unique<ServerSession>(m_database.location().address());
        m_serverClaim->claimBuild(m_temporaryName);
        TableDef temporary = definition;
        temporary.name = m_temporaryName;
        ServerConnection(m_database.location().address(), m_database.busyTimeout(), m_table).createTable(temporary);
        return;
    }
    const QString& folder = m_database.folder();
    // Tries up to nine temporary names (attempts 0 to 8) while the name is taken or busy; any
    // other error fails at once.
    for (int attempt = 0;; ++attempt) {
        m_temporaryName = TemporaryTableName(m_table);
        const int error = m_claim->createAndClaim(m_database.tableFile(m_temporaryName, QStringLiteral(".dat")));
        if (error == 0)
            break;
        // Another build drew the same name, or took the file for a left-over before it was claimed.
        if ((error == EEXIST || error == EAGAIN) && attempt < 8)
            continue;
        throw SqliteError(SQLITE_CANTOPEN, QString(), error, folder, m_table);
    }

    const QString file = m_database.tableFile(m_temporaryName, QStringLiteral(".dat"));
    sqlite3* db = nullptr;
    // The file is opened without SQLITE_OPEN_CREATE, so it must be the one createAndClaim just
    // made.
    int result = sqlite3_open_v2(
        QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, createStatement(definition).toUtf8().constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        // The message and system error are read before the handle closes; sqlite3_close_v2 does
        // nothing with a null handle.
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        const int systemError = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close_v2(db);
        discard();
        throw SqliteError(result, detail, systemError, folder, m_table);
    }
    sqlite3_close_v2(db);
}

// A build that was never placed is removed when the object goes.
NewTableFile::~NewTableFile()
{
    if (!m_done)
        discard();
}

// RenameNoReplace leaves an existing table alone: EEXIST means another table took the name, so the
// build is discarded and false returned. Any other error discards and throws. The claim is
// released only after the rename, so it covers the build until the build has its final name.
bool NewTableFile::putInPlace()
{
    if (m_done)
        throw std::logic_error("a new table file is put in place twice");
    if (m_database.location().isServer()) {
        bool placed = false;
        try {
            placed = ServerConnection(m_database.location().address(), m_database.busyTimeout(), m_table)
                         .renameTable(m_temporaryName, m_table, false);
        } catch (...) {
            discard();
            throw;
        }
        m_done = true;
        m_serverClaim.reset();
        return placed;
    }
    const int error = RenameNoReplace(m_database.tableFile(m_temporaryName, QStringLiteral(".dat")),
        m_database.tableFile(m_table, QStringLiteral(".dat")));
    if (error == EEXIST) {
        discard();
        return false;
    }
    if (error != 0) {
        discard();
        throw SqliteError(SQLITE_IOERR, QString(), error, m_database.folder(), m_table);
    }
    m_done = true;
    m_claim->release();
    return true;
}

void NewTableFile::replaceTable()
{
    if (m_done)
        throw std::logic_error("a new table file is put in place twice");
    if (m_database.location().isServer()) {
        try {
            ServerConnection(m_database.location().address(), m_database.busyTimeout(), m_table)
                .renameTable(m_temporaryName, m_table, true);
        } catch (...) {
            discard();
            throw;
        }
        m_done = true;
        m_serverClaim.reset();
        return;
    }
    const QByteArray from = QFile::encodeName(m_database.tableFile(m_temporaryName, QStringLiteral(".dat")));
    const QByteArray to = QFile::encodeName(m_database.tableFile(m_table, QStringLiteral(".dat")));
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        discard();
        throw SqliteError(SQLITE_IOERR, QString(), error, m_database.folder(), m_table);
    }
    m_done = true;
    m_claim->release();
    for (const QString& extension : {QStringLiteral(".idx"), QStringLiteral(".blb")})
        QFile::remove(m_database.tableFile(m_table, extension));
}

// On a server, m_done is set first so that the destructor does not discard again even when the
// drop fails. In a folder, the journal goes before its table file.
void NewTableFile::discard() noexcept
{
    if (m_database.location().isServer()) {
        m_done = true;
        try {
            ServerConnection(m_database.location().address(), m_database.busyTimeout(), m_table)
                .dropTable(m_temporaryName);
        } catch (const EngineError&) {
            // Left on a server that cannot be reached, the build is a table no one reads; once
            // its claim goes, the next start drops it.
        }
        m_serverClaim.reset();
        return;
    }
    const QString file = m_database.tableFile(m_temporaryName, QStringLiteral(".dat"));
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file);
    m_claim->release();
    m_done = true;
}

// Any failure in startTransaction propagates, so a Transaction never exists without a running
// transaction.
Transaction::Transaction(Database& database, TransactionKind kind)
    : m_database(database)
{
    m_database.startTransaction(kind);
}

// Leaving scope without commit rolls back; errors are swallowed because this is a destructor.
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

// m_done is set only after commit returns. If commit throws, the destructor still calls rollback,
// which does nothing once a server commit has already cleared the transaction.
void Transaction::commit()
{
    m_database.commit();
    m_done = true;
}

} // namespace rivola
