#pragma once

#include "platform/dbengine/tabledef.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace rivola {

class Database;
class StoreConnection;
class StoreStatement;

// Values of the leading columns of a primary key, in key order.
using KeyValues = std::vector<std::int64_t>;

// A table object: a cursor over one table of a database, opened for one operation and closed
// again. Rows come in primary key order, restricted to the current range. The current row is
// read and written through the field accessors; writing needs append() or edit() first and
// reaches the table with post(). Engine failures raise EngineError, refused rows DataAccessError.
class Table {
public:
    Table(Database& database, QString name);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens the table's file. A file another process is still writing (empty, or without its
    // header yet) is waited for like a lock, up to the busy timeout, then SharingViolation; it is
    // never taken for a damaged table. FileNotFound when the folder or the file is missing,
    // AccessDenied when they may not be read.
    void open();
    void close() noexcept;
    bool isOpen() const { return m_open; }
    const QString& name() const { return m_name; }

    // The layout as the table's file holds it.
    const std::vector<FieldDef>& fields() const { return m_fields; }
    bool hasField(const QString& field) const { return fieldIndexOrMinus(field) >= 0; }
    // The position of a field, for the accessors that take one: a loop over many rows looks its
    // fields up once. DataAccessError when the table has no such field.
    int fieldNumber(const QString& field) const { return fieldIndex(field); }
    bool hasPrimaryKey() const { return !m_keyFields.empty(); }
    // The primary key's columns in key order, as the table's file holds them.
    QStringList primaryKey() const;

    // Navigation. Each returns whether there is a current row afterwards.
    bool first();
    bool next();
    bool last();
    // True when the last move found no row (the range is empty or the walk has passed its end).
    bool eof() const { return m_eof; }

    // Exact lookup of a full key, or of its leading columns (then the first such row). Moves to
    // the row when found; stays where it was when not. NoIndex for a table without a primary key.
    bool findKey(const KeyValues& values);

    // Restricts the rows to those whose leading key columns equal the values.
    void setRange(const KeyValues& values);
    void cancelRange();
    // Rows in the current range.
    std::int64_t recordCount();
    // The rows of the current range counted by the values of the first keyColumns key columns, in
    // key order; values without rows are left out. One query however many values there are.
    std::vector<std::pair<KeyValues, std::int64_t>> recordCounts(int keyColumns);
    // Deletes every row of the current range.
    void emptyRange();

    // Editing. append() starts a new row with every field null; edit() the current row. post()
    // stores it (texts cut to their column size, integers checked against their column's range,
    // required fields checked) and makes it the current row. deleteRecord() deletes the current
    // row and moves to the next one of the range.
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Appends count new rows, all or none: fill(i) sets the fields of row i as after append().
    // Each row is checked as post() checks it; the rows are written many to a statement, which for
    // thousands of rows is several times faster than append() and post() per row. Runs in the
    // transaction in progress, or in one of its own. The last row appended becomes the current one.
    void appendRows(std::int64_t count, const std::function<void(std::int64_t row)>& fill);

    // Field access on the current row (or the row being edited). Reading a null gives 0, false or
    // the empty text.
    bool isNull(const QString& field) const;
    std::int64_t asInteger(const QString& field) const;
    double asFloat(const QString& field) const;
    bool asBoolean(const QString& field) const;
    int asDate(const QString& field) const;
    QString asString(const QString& field) const;

    void setInteger(const QString& field, std::int64_t value);
    void setFloat(const QString& field, double value);
    void setBoolean(const QString& field, bool value);
    void setDate(const QString& field, int dayNumber);
    void setString(const QString& field, const QString& value);
    void setNull(const QString& field);

    // The same by field position (fieldNumber()).
    bool isNull(int field) const;
    std::int64_t asInteger(int field) const;
    double asFloat(int field) const;
    bool asBoolean(int field) const { return asInteger(field) != 0; }
    int asDate(int field) const { return static_cast<int>(asInteger(field)); }
    QString asString(int field) const;
    void setInteger(int field, std::int64_t value);
    void setFloat(int field, double value);
    void setBoolean(int field, bool value) { setInteger(field, value ? 1 : 0); }
    void setDate(int field, int dayNumber) { setInteger(field, dayNumber); }
    void setString(int field, const QString& value);

private:
    friend class Database;
    using Value = std::variant<std::monostate, std::int64_t, double, QString>;
    static constexpr std::size_t RowsPerStatement = 64;
    // Rows of one batch statement for a store that takes one array per field.
    static constexpr std::int64_t RowsPerArrayStatement = 8192;
    enum class State { Browse, Insert, Edit };

    int fieldIndexOrMinus(const QString& field) const;
    int fieldIndex(const QString& field) const;
    const Value& current(int field) const;
    Value& writable(int field);
    void requireOpen() const;
    // Returns once the table's file is there and whole; a file another process is still creating
    // is waited for up to the busy timeout.
    void waitUntilWhole() const;
    void requireBrowse() const;
    // The text of the refusal to write a field or post while neither editing nor appending.
    QString notEditingText() const;
    // Refuses key values that are not a non-empty start of the primary key; what names the use.
    void requireKeyPrefix(std::size_t count, const QString& what) const;

    // The statements a table object runs, cached by kind and by the number of key values they take.
    enum class Query {
        Layout,
        First,
        Last,
        SeekAfter,
        FindKey,
        Count,
        CountByKey,
        EmptyRange,
        Insert,
        Update,
        Delete,
        InsertRows
    };
    StoreStatement* statement(Query query, int keyValues = 0);
    QString sqlFor(Query query, int keyValues) const;
    QString rangeCondition(int firstParameter) const;
    int bindRange(StoreStatement* statement, int firstParameter) const;
    bool stepRow(StoreStatement* statement);
    void readRow(StoreStatement* statement);
    KeyValues keyOfRow() const;
    bool seekAfter(const KeyValues& key);
    void endScan() noexcept;
    void checkRow(std::vector<Value>& row) const;

    Database& m_database;
    QString m_name;
    bool m_open = false;
    StoreConnection* m_connection = nullptr;
    QString m_source; // the table in SQL
    std::vector<FieldDef> m_fields;
    std::vector<int> m_keyFields; // empty: the row id orders the rows
    QString m_selectList;
    QString m_keyList;
    QString m_keyListDesc;

    KeyValues m_range;
    State m_state = State::Browse;
    bool m_hasRow = false; // a current row exists (it stays the last row at the end of a walk)
    bool m_eof = true;
    std::vector<Value> m_row;
    std::vector<Value> m_savedRow;
    bool m_savedHasRow = false;
    KeyValues m_rowKey; // key of the current row (the row id for a table without a key)

    StoreStatement* m_scan = nullptr; // a walk in key order still in progress
    std::unordered_map<int, std::unique_ptr<StoreStatement>> m_statements;
};

} // namespace rivola
