#pragma once

#include "platform/dbengine/tabledef.h"

#include <QString>

#include <memory>
#include <vector>

namespace rivola {

class Table;
class SqliteConnection;

enum class TransactionKind {
    // Reads see the tables as they were when each was first read in the transaction, and no
    // other process can commit a change to a table read until the transaction ends: reads of
    // several tables agree with each other.
    Read,
    // Nothing written reaches the files unless it is committed, and a commit changes all of them
    // or none. Takes the write locks of every table open at the start.
    Write,
};

// The database object: a folder of tables, one file per table named after it with ".dat". The
// folder is reached only while at least one of its tables is open here, or a transaction runs;
// when the last table closes, nothing of the folder stays open.
class Database {
public:
    explicit Database(const QString& folder);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The folder, with a trailing separator.
    const QString& folder() const { return m_folder; }
    // The file of a table with the given extension (".dat", ".idx", ".blb").
    QString tableFile(const QString& table, const QString& extension) const;
    // A table exists when its ".dat" file exists.
    bool tableExists(const QString& table) const;

    // Creates the table's file. Fails with TableExists when any file of the table is there already
    // (a left-over ".idx" or ".blb" included).
    void createTable(const TableDef& definition);
    // Deletes every file of the table. The table must not be open here.
    void deleteTable(const QString& table);

    // A transaction over every table open here at this moment. It waits while another process
    // writes, up to the busy timeout.
    void startTransaction(TransactionKind kind = TransactionKind::Write);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // How long an operation waits for a lock another process holds before it fails with
    // SharingViolation.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    static constexpr int DefaultBusyTimeoutMs = 10000;

private:
    friend class Table;
    SqliteConnection& connectionFor(const QString& table);
    void tableOpened(Table* table);
    void tableClosed(Table* table);
    // Every write first ends the reads in progress, so no write ever waits on a lock while this
    // process holds a read lock of its own (which would fail at once instead of waiting).
    void endReads();
    void closeConnectionWhenIdle();

    QString m_folder;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    bool m_inTransaction = false;
    bool m_writing = false;
    std::unique_ptr<SqliteConnection> m_connection;
    std::vector<Table*> m_openTables;
};

// Runs a transaction for one scope: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database, TransactionKind kind = TransactionKind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_database;
    bool m_done = false;
};

} // namespace rivola
