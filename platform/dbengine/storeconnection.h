#pragma once

// Inside the table layer only: what a table object needs of the store underneath, a folder of
// table files or a database server. A table object builds its SQL from the connection's dialect,
// runs it through statements the connection prepares and reads rows back through them.
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/tabledef.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace rivola {

// Double-quotes an SQL identifier.
inline QString QuoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A field's value in a row: null, an integer (also booleans and dates), a float or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, double, QString>;

// One prepared statement with numbered parameters from 1. Failures raise EngineError naming the
// table the statement was prepared for.
class StoreStatement {
public:
    virtual ~StoreStatement() = default;

    virtual void bindInteger(int parameter, std::int64_t value) = 0;
    // Binds the values of a row to the parameters from firstParameter on, in field order.
    virtual void bindRow(int firstParameter, const std::vector<FieldValue>& row) = 0;
    // Binds many rows as one array per field, to the parameters from firstParameter on in field
    // order: only for a store that gives StoreConnection::rowsFromArrays.
    virtual void bindColumns(int /*firstParameter*/, const std::vector<std::vector<FieldValue>>& /*rows*/)
    {
        throw std::logic_error("this store takes no arrays of rows");
    }
    // Runs the statement or moves to its next result row; false when there is none (the
    // statement is then reset and may be run again).
    virtual bool step() = 0;
    // Ends a run before its last row, so it holds no lock and keeps no rows.
    virtual void reset() noexcept = 0;

    // The current result row. Columns count from 0.
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual QString text(int column) const = 0;
    // Reads the fields of a row from the columns from firstColumn on, typed as the fields say.
    virtual void readRow(int firstColumn, const std::vector<FieldDef>& fields, std::vector<FieldValue>& row) const = 0;
};

// A connection to the tables of one database, open while tables of it are open or a transaction
// runs.
class StoreConnection {
public:
    virtual ~StoreConnection() = default;

    // The table in SQL (to put after FROM), once it is known to exist. inTransaction: a
    // transaction is running, which some stores cannot add tables to.
    virtual QString sourceOf(const QString& table, bool inTransaction) = 0;
    virtual std::unique_ptr<StoreStatement> prepare(const QString& sql, const QString& table) = 0;

    // The SQL that differs between stores. A parameter's place holder; a query for a table's
    // columns giving, per column in order: position, name, declared type (SMALLINT, INTEGER, FLOAT,
    // BOOLEAN, DATE or VARCHAR(n)), whether required, default, position in the primary key (0 for
    // none); a field read as the table layer's value, and a parameter written into a field.
    virtual QString parameter(int number) const = 0;
    // A parameter compared with a key column: any 64-bit value, so a value outside the column's
    // range finds no row instead of failing.
    virtual QString keyParameter(int number) const = 0;
    virtual QString layoutQuery(const QString& table, const QString& source) const = 0;
    virtual QString readColumn(const FieldDef& field) const = 0;
    virtual QString writeColumn(const FieldDef& field, const QString& parameter) const = 0;
    // Rows to select from (after FROM), made of one array parameter per field from firstParameter
    // on (bound with bindColumns); the columns are named c1, c2, ... in field order. Empty for a
    // store that takes many rows as the parameters of one statement instead.
    virtual QString rowsFromArrays(const std::vector<FieldDef>& /*fields*/, int /*firstParameter*/) const
    {
        return QString();
    }
    // The column that orders the rows of a table without a primary key.
    virtual QString rowIdColumn() const = 0;
    // The row id of the last row inserted into a table without a primary key.
    virtual std::int64_t lastInsertRowId() = 0;

    // The error for a table whose columns the table layer cannot read.
    virtual EngineError damagedTable(const QString& table) const = 0;

    virtual void begin(TransactionKind kind) = 0;
    virtual void commit(TransactionKind kind) = 0;
    virtual void rollback() = 0;
};

} // namespace rivola
