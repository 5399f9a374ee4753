#pragma once

#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/tabledef.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace rivola {

class Table;
class StoreConnection;
class BuildClaim;
class ServerSession;

enum class TransactionKind {
    // Reads see the tables as they were when each was first read in the transaction, and no
    // other process can commit a change to a table read until the transaction ends: reads of
    // several tables agree with each other.
    Read,
    // Nothing written reaches the files unless it is committed, and a commit changes all of them
    // or none. Takes the write locks of every table open at the start.
    Write,
};

// The file extensions of a whole table in its folder: ".dat", ".idx", ".blb" and the ".dat-journal"
// that belongs to the ".dat".
QStringList TableFileExtensions();

// The database object: a folder of tables, one file per table named after it with ".dat", or a
// database on a server with the same tables (DatabaseLocation). The folder or the server is
// reached only while at least one of its tables is open here, or a transaction runs; when the last
// table closes, nothing of it stays open.
class Database {
public:
    // A folder, or a server's "postgresql://" address.
    explicit Database(const QString& location);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const DatabaseLocation& location() const { return m_location; }
    // The folder, with a trailing separator; for a server its address.
    const QString& folder() const { return m_folder; }
    // The file of a table with the given extension (".dat", ".idx", ".blb").
    QString tableFile(const QString& table, const QString& extension) const;
    // A table exists when its ".dat" file exists.
    bool tableExists(const QString& table) const;

    // Creates the table's file. The file is built under a temporary name and put in place when
    // whole, so no other process ever opens it half made. False when the table's ".dat" is there
    // already, or another process put its own there first (this one's is then discarded). Fails
    // with TableExists when a left-over ".idx" or ".blb" of the table is there without its ".dat".
    // On a server the table is created in one transaction, one process at a time.
    bool createTable(const TableDef& definition);
    // Deletes every file of the table. The table must not be open here.
    void deleteTable(const QString& table);
    // Deletes the temporary files of table builds that were cut off (their process ended before
    // the table was put in place). Builds still in progress, here or in other processes, are left
    // alone.
    void removeLeftOverBuilds();

    // A transaction over every table open here at this moment. It waits while another process
    // writes, up to the busy timeout.
    void startTransaction(TransactionKind kind = TransactionKind::Write);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // How long an operation waits for a lock another process holds before it fails with
    // SharingViolation.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    int busyTimeout() const { return m_busyTimeoutMs; }
    static constexpr int DefaultBusyTimeoutMs = 10000;

private:
    friend class Table;
    StoreConnection& connectionFor(const QString& table);
    void tableOpened(Table* table);
    void tableClosed(Table* table);
    // Every write first ends the reads in progress, so no write ever waits on a lock while this
    // process holds a read lock of its own (which would fail at once instead of waiting).
    void endReads();
    void closeConnectionWhenIdle();

    DatabaseLocation m_location;
    QString m_folder;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    bool m_inTransaction = false;
    bool m_writing = false;
    std::unique_ptr<StoreConnection> m_connection;
    std::vector<Table*> m_openTables;
};

// A new table file built under a temporary name that no other process takes for a table. Fill it
// through Table objects opened on temporaryName(), close them, then give it the table's name with
// putInPlace() (or replaceTable()). A file not put in place is deleted with this object. On a
// server the same holds for a table under a temporary name.
class NewTableFile {
public:
    // Creates the empty table under its temporary name.
    NewTableFile(Database& database, const TableDef& definition);
    ~NewTableFile();
    NewTableFile(const NewTableFile&) = delete;
    NewTableFile& operator=(const NewTableFile&) = delete;

    const QString& temporaryName() const { return m_temporaryName; }

    // Gives the file the table's name, never replacing a ".dat" of the table that is there: then
    // this file is deleted and the answer is false (another process made the table first).
    bool putInPlace();
    // Gives the file the table's name in one step, replacing the table's ".dat"; the table's
    // other files (".idx", ".blb") belonged to the replaced file and are deleted.
    void replaceTable();

private:
    void discard() noexcept;

    Database& m_database;
    QString m_table;
    QString m_temporaryName;
    std::unique_ptr<BuildClaim> m_claim;
    std::unique_ptr<ServerSession> m_serverClaim; // on a server: the build's claim, as the file lock
    bool m_done = false;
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
