#pragma once

// Inside the table layer only: the connection to a database on a PostgreSQL server, through libpq.
// Every value goes to the server as a parameter of a prepared statement, never inside SQL text.
#include "platform/dbengine/storeconnection.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <libpq-fe.h>

namespace rivola {

class ServerConnection : public StoreConnection {
public:
    // Connects, waiting for locks up to busyTimeoutMs. EngineError when the server cannot be
    // reached or refuses the connection; table names the table the connection is made for.
    ServerConnection(QString address, int busyTimeoutMs, const QString& table = QString());
    ~ServerConnection() override;
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    const QString& address() const { return m_address; }
    PGconn* handle() const { return m_connection; }

    // Runs one statement with text parameters (null for a null QByteArray) and returns its result;
    // EngineError naming table when it fails.
    PGresult* run(const QByteArray& sql, const std::vector<QByteArray>& parameters, const QString& table);
    // Raises the error of a failed result (which it frees) or of a broken connection.
    [[noreturn]] void fail(PGresult* result, const QString& table) const;

    bool tableExists(const QString& table);
    // Creates the table in a transaction of its own; false when it exists already (also when
    // another program created it at the same moment).
    bool createTable(const TableDef& definition);
    void dropTable(const QString& table);
    // Gives a table built under a temporary name the table's name, in a transaction of its own.
    // Without replace, a table of that name is kept and the built one dropped: false. With
    // replace, the table of that name is dropped first.
    bool renameTable(const QString& built, const QString& table, bool replace);

    QString sourceOf(const QString& table, bool inTransaction) override;
    std::unique_ptr<StoreStatement> prepare(const QString& sql, const QString& table) override;
    QString parameter(int number) const override { return QLatin1Char('$') + QString::number(number); }
    QString keyParameter(int number) const override { return parameter(number) + QStringLiteral("::bigint"); }
    QString layoutQuery(const QString& table, const QString& source) const override;
    QString readColumn(const FieldDef& field) const override;
    QString writeColumn(const FieldDef& field, const QString& parameter) const override;
    QString rowsFromArrays(const std::vector<FieldDef>& fields, int firstParameter) const override;
    QString rowIdColumn() const override { return QStringLiteral("rowid"); }
    std::int64_t lastInsertRowId() override;
    EngineError damagedTable(const QString& table) const override;
    void begin(TransactionKind kind) override;
    void commit(TransactionKind kind) override;
    void rollback() override;

private:
    // Runs SQL without parameters (transaction control, settings).
    void command(const char* sql, const QString& table);
    // Waits for the lock that every writing transaction takes, so writers follow one another as
    // they do on a folder.
    void lockWriters(const QString& table);

    QString m_address;
    PGconn* m_connection = nullptr;
    int m_statements = 0;
    QHash<QString, QString> m_tableIds; // table name -> its object id on the server
};

} // namespace rivola
