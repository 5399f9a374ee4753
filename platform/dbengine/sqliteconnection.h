#pragma once

// Inside the table layer only: the SQLite connection of a database and the mapping of SQLite's
// results to the engine's errors.
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/storeconnection.h"

#include <QHash>
#include <QString>

#include <sqlite3.h>

namespace rivola {

// The engine error for a failed SQLite call, or (with SQLITE_IOERR) for a failed file operation
// of the table layer. folder ends in a separator; table may be empty when the failure belongs to
// no single table. systemError is the operating system's error number. detail is SQLite's own
// text; the error's text, which the user reads, leaves it out.
EngineError SqliteError(
    int result, const QString& detail, int systemError, const QString& folder, const QString& table);

// The error for a table that another process is still creating after the busy timeout.
EngineError TableInCreationError(const QString& folder, const QString& table);

// The name of a table inside its file; the file's name says which table it is, so renaming the
// file renames the table.
inline QString StoredTableName()
{
    return QStringLiteral("records");
}

// How table files are opened: read and write, never created, never through a link (an attached
// file is opened with the same flags).
constexpr int TableOpenFlags()
{
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW;
}

// The folder a connection opens its files in: the folder's own path with its links resolved, so
// that only a table file that is itself a link is refused (SQLite refuses a link anywhere in the
// path). Ends in a separator.
QString FileOpenFolder(const QString& folder);

// One connection to the tables of a folder. The first table opened is the connection's main
// file; every further table file is attached to it, so one transaction spans them all (SQLite
// commits a transaction over several files through a super-journal next to the main file).
class SqliteConnection : public StoreConnection {
public:
    SqliteConnection(QString folder, const QString& firstTable, int busyTimeoutMs);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& folder() const { return m_folder; }
    // The schema the table's file is reached under; attaches the file when it is not yet.
    QString schemaOf(const QString& table, bool inTransaction);
    void exec(const QString& sql, const QString& table);
    [[noreturn]] void fail(int result, const QString& table) const;

    QString sourceOf(const QString& table, bool inTransaction) override;
    std::unique_ptr<StoreStatement> prepare(const QString& sql, const QString& table) override;
    QString parameter(int number) const override { return QStringLiteral("?") + QString::number(number); }
    QString keyParameter(int number) const override { return parameter(number); }
    QString layoutQuery(const QString& table, const QString& source) const override;
    QString readColumn(const FieldDef& field) const override { return QuoteName(field.name); }
    QString writeColumn(const FieldDef&, const QString& parameter) const override { return parameter; }
    QString rowIdColumn() const override { return QStringLiteral("rowid"); }
    std::int64_t lastInsertRowId() override { return sqlite3_last_insert_rowid(m_db); }
    EngineError damagedTable(const QString& table) const override
    {
        return SqliteError(SQLITE_CORRUPT, QString(), 0, m_folder, table);
    }
    void begin(TransactionKind kind) override;
    void commit(TransactionKind kind) override;
    void rollback() override;

    // Deletes the super-journals of transactions that a killed process left behind.
    void removeOrphanSuperJournals() const;

private:
    QString m_folder;
    QString m_openFolder;
    sqlite3* m_db = nullptr;
    QHash<QString, QString> m_schemas;
};

} // namespace rivola
