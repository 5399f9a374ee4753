// The table object: opening a table by its file, moving over its rows, editing them and reading
// and writing their fields. The SQL it runs is in tablestatements.cpp, the check of a row before
// it is stored in tablerowcheck.cpp.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/sqliteconnection.h"
#include "platform/dbengine/tablefile.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace rivola {

namespace {

// Reads a declared column type back into the field's type and size; false for a column this
// engine did not make.
bool parseDeclaredType(const QString& declared, FieldDef& field)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    const QString type = declared.trimmed().toUpper();
    if (type == QLatin1String("SMALLINT"))
        field.type = FieldType::SmallInt;
    else if (type == QLatin1String("INTEGER"))
        field.type = FieldType::Integer;
    else if (type == QLatin1String("FLOAT"))
        field.type = FieldType::Float;
    else if (type == QLatin1String("BOOLEAN"))
        field.type = FieldType::Boolean;
    else if (type == QLatin1String("DATE"))
        field.type = FieldType::Date;
    else if (const QRegularExpressionMatch match = varchar.match(type); match.hasMatch()) {
        field.type = FieldType::String;
        field.size = match.captured(1).toInt();
    } else {
        return false;
    }
    return true;
}

QString notEditing(const QString& table)
{
    return QStringLiteral("テーブル '%1' は編集中でも追加中でもありません").arg(table);
}

} // namespace

Table::Table(Database& database, QString name)
    : m_database(database)
    , m_name(std::move(name))
{
}

Table::~Table()
{
    close();
}

void Table::open()
{
    if (m_open)
        return;
    const QString folder = m_database.folder();
    waitUntilWhole();

    SqliteConnection& connection = m_database.connectionFor(m_name);
    m_connection = &connection;
    m_open = true;
    m_database.tableOpened(this);
    try {
        m_source
            = QuoteName(connection.schemaOf(m_name, m_database.inTransaction())) + QLatin1Char('.') + StoredTableName();

        // The layout comes from the file itself, so an older table opens with the columns it has.
        std::vector<FieldDef> fields;
        std::vector<std::pair<int, int>> keyOrder; // position in the key, field index
        sqlite3_stmt* layout = statement(Query::Layout);
        while (stepRow(layout)) {
            FieldDef field;
            field.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(layout, 1)));
            const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(layout, 2)));
            field.required = sqlite3_column_int(layout, 3) != 0;
            if (!parseDeclaredType(declared, field)) {
                sqlite3_reset(layout);
                throw SqliteError(SQLITE_CORRUPT, QStringLiteral("unknown column type"), 0, folder, m_name);
            }
            if (const int keyPosition = sqlite3_column_int(layout, 5); keyPosition > 0)
                keyOrder.emplace_back(keyPosition, static_cast<int>(fields.size()));
            fields.push_back(field);
        }
        if (fields.empty())
            throw SqliteError(SQLITE_CORRUPT, QStringLiteral("no table in the file"), 0, folder, m_name);
        std::sort(keyOrder.begin(), keyOrder.end());

        m_fields = std::move(fields);
        m_keyFields.clear();
        for (const auto& [position, index] : keyOrder)
            m_keyFields.push_back(index);

        QStringList columns;
        for (const FieldDef& field : m_fields)
            columns << QuoteName(field.name);
        QStringList keys;
        QStringList keysDescending;
        if (m_keyFields.empty()) {
            columns.prepend(QStringLiteral("rowid"));
            keys << QStringLiteral("rowid");
            keysDescending << QStringLiteral("rowid DESC");
        }
        for (int index : m_keyFields) {
            keys << QuoteName(m_fields[index].name);
            keysDescending << QuoteName(m_fields[index].name) + QStringLiteral(" DESC");
        }
        m_selectList = columns.join(QLatin1Char(','));
        m_keyList = keys.join(QLatin1Char(','));
        m_keyListDesc = keysDescending.join(QLatin1Char(','));
    } catch (...) {
        close();
        throw;
    }
    m_row.assign(m_fields.size(), Value());
    m_range.clear();
    m_state = State::Browse;
    m_hasRow = false;
    m_eof = true;
}

void Table::waitUntilWhole() const
{
    const QString& folder = m_database.folder();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (CheckTableFile(folder, m_database.tableFile(m_name, QStringLiteral(".dat"))).state) {
        case TableFileState::Present:
            return;
        case TableFileState::Missing:
        case TableFileState::FolderMissing:
            throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, folder, m_name);
        case TableFileState::Denied:
            throw SqliteError(SQLITE_CANTOPEN, QString(), EACCES, folder, m_name);
        case TableFileState::InCreation:
            // Another process is writing the new table in place: wait for it as for a lock.
            if (waited.elapsed() >= m_database.busyTimeout())
                throw TableInCreationError(folder, m_name);
            QThread::msleep(20);
            break;
        }
    }
}

void Table::close() noexcept
{
    if (!m_open)
        return;
    endScan();
    for (sqlite3_stmt* cached : std::as_const(m_statements))
        sqlite3_finalize(cached);
    m_statements.clear();
    m_open = false;
    m_connection = nullptr;
    m_state = State::Browse;
    m_hasRow = false;
    m_eof = true;
    m_database.tableClosed(this);
}

QStringList Table::primaryKey() const
{
    QStringList names;
    for (int index : m_keyFields)
        names << m_fields[index].name;
    return names;
}

bool Table::first()
{
    requireBrowse();
    endScan();
    sqlite3_stmt* walk = statement(Query::First);
    bindRange(walk, 1);
    if (!stepRow(walk)) {
        m_hasRow = false;
        m_eof = true;
        return false;
    }
    readRow(walk);
    m_scan = walk;
    return true;
}

bool Table::next()
{
    requireBrowse();
    if (!m_hasRow || m_eof)
        return false;
    if (m_scan) {
        sqlite3_stmt* walk = m_scan;
        if (stepRow(walk)) {
            readRow(walk);
            return true;
        }
        m_scan = nullptr;
        // The last row stays the current one, as at the end of any walk.
        m_eof = true;
        return false;
    }
    const std::vector<Value> row = m_row;
    const KeyValues key = m_rowKey;
    if (seekAfter(key))
        return true;
    m_row = row;
    m_rowKey = key;
    m_hasRow = true;
    m_eof = true;
    return false;
}

bool Table::last()
{
    requireBrowse();
    endScan();
    sqlite3_stmt* query = statement(Query::Last);
    bindRange(query, 1);
    const bool found = stepRow(query);
    if (found)
        readRow(query);
    else
        m_hasRow = false;
    m_eof = !found;
    sqlite3_reset(query);
    return found;
}

void Table::requireKeyPrefix(std::size_t count, const QString& what) const
{
    if (m_keyFields.empty())
        throw EngineError(EngineCode::NoIndex,
            QStringLiteral("テーブル '%1' には主索引がないため、%2 項目での%3ができません")
                .arg(m_name)
                .arg(count)
                .arg(what),
            m_name);
    if (count == 0 || count > m_keyFields.size())
        throw EngineError(EngineCode::NoIndex,
            QStringLiteral("テーブル '%1' の主索引は %2 項目のため、%3 項目での%4ができません")
                .arg(m_name)
                .arg(m_keyFields.size())
                .arg(count)
                .arg(what),
            m_name);
}

bool Table::findKey(const KeyValues& values)
{
    requireBrowse();
    requireKeyPrefix(values.size(), QStringLiteral("検索"));
    endScan();
    sqlite3_stmt* query = statement(Query::FindKey, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_int64(query, static_cast<int>(i + 1), values[i]);
    bindRange(query, static_cast<int>(values.size()) + 1);
    const bool found = stepRow(query);
    if (found) {
        readRow(query);
        m_eof = false;
    }
    sqlite3_reset(query);
    return found;
}

void Table::setRange(const KeyValues& values)
{
    requireBrowse();
    requireKeyPrefix(values.size(), QStringLiteral("範囲指定"));
    endScan();
    m_range = values;
    m_hasRow = false;
    m_eof = true;
}

void Table::cancelRange()
{
    requireOpen();
    endScan();
    m_range.clear();
    m_hasRow = false;
    m_eof = true;
}

std::int64_t Table::recordCount()
{
    requireOpen();
    sqlite3_stmt* query = statement(Query::Count);
    bindRange(query, 1);
    const std::int64_t count = stepRow(query) ? sqlite3_column_int64(query, 0) : 0;
    sqlite3_reset(query);
    return count;
}

void Table::emptyRange()
{
    requireBrowse();
    m_database.endReads();
    sqlite3_stmt* change = statement(Query::EmptyRange);
    bindRange(change, 1);
    stepRow(change);
    m_hasRow = false;
    m_eof = true;
}

void Table::append()
{
    requireBrowse();
    m_savedRow = m_row;
    m_savedHasRow = m_hasRow;
    m_row.assign(m_fields.size(), Value());
    m_state = State::Insert;
}

void Table::edit()
{
    requireBrowse();
    // Editing a table without a current row starts a new one, so "edit the first row" also
    // serves an empty table.
    if (!m_hasRow) {
        append();
        return;
    }
    m_savedRow = m_row;
    m_savedHasRow = m_hasRow;
    m_state = State::Edit;
}

void Table::post()
{
    requireOpen();
    if (m_state == State::Browse)
        throw DataAccessError(notEditing(m_name));
    // Checking normalises in place (texts cut, booleans 0 or 1); a refused row keeps equal values.
    checkRow(m_row);
    m_database.endReads();

    sqlite3_stmt* change = statement(m_state == State::Insert ? Query::Insert : Query::Update);
    bindRow(change, 1, m_row);
    if (m_state == State::Edit) {
        const int keyParameter = static_cast<int>(m_fields.size()) + 1;
        for (std::size_t i = 0; i < m_rowKey.size(); ++i)
            sqlite3_bind_int64(change, keyParameter + static_cast<int>(i), m_rowKey[i]);
    }
    stepRow(change);

    const bool inserted = m_state == State::Insert;
    m_state = State::Browse;
    m_hasRow = true;
    m_eof = false;
    if (m_keyFields.empty()) {
        if (inserted)
            m_rowKey = {sqlite3_last_insert_rowid(m_connection->handle())};
    } else {
        m_rowKey = keyOfRow();
    }
}

void Table::appendRows(std::int64_t count, const std::function<void(std::int64_t row)>& fill)
{
    requireBrowse();
    if (count <= 0)
        return;
    const bool ownTransaction = !m_database.inTransaction();
    if (ownTransaction)
        m_database.startTransaction();
    try {
        const int fields = static_cast<int>(m_fields.size());
        std::int64_t done = 0;
        while (done < count) {
            const int rows = static_cast<int>(std::min<std::int64_t>(RowsPerStatement, count - done));
            sqlite3_stmt* change = statement(Query::InsertRows, rows);
            for (int row = 0; row < rows; ++row) {
                m_row.assign(m_fields.size(), Value());
                m_state = State::Insert;
                fill(done + row);
                checkRow(m_row);
                m_state = State::Browse;
                bindRow(change, 1 + row * fields, m_row);
            }
            m_database.endReads();
            stepRow(change);
            done += rows;
        }
        if (ownTransaction)
            m_database.commit();
    } catch (...) {
        m_state = State::Browse;
        m_hasRow = false;
        if (ownTransaction)
            m_database.rollback();
        throw;
    }
    m_hasRow = true;
    m_eof = false;
    m_rowKey = m_keyFields.empty() ? KeyValues {sqlite3_last_insert_rowid(m_connection->handle())} : keyOfRow();
}

void Table::cancel()
{
    if (m_state == State::Browse)
        return;
    m_row = m_savedRow;
    m_hasRow = m_savedHasRow;
    m_state = State::Browse;
}

void Table::deleteRecord()
{
    requireBrowse();
    if (!m_hasRow)
        throw DataAccessError(QStringLiteral("テーブル '%1' には削除する現在の行がありません").arg(m_name));
    const KeyValues key = m_rowKey;
    m_database.endReads();
    sqlite3_stmt* change = statement(Query::Delete);
    for (std::size_t i = 0; i < key.size(); ++i)
        sqlite3_bind_int64(change, static_cast<int>(i + 1), key[i]);
    stepRow(change);
    seekAfter(key);
}

bool Table::isNull(const QString& field) const
{
    return isNull(fieldIndex(field));
}

std::int64_t Table::asInteger(const QString& field) const
{
    return asInteger(fieldIndex(field));
}

double Table::asFloat(const QString& field) const
{
    return asFloat(fieldIndex(field));
}

bool Table::asBoolean(const QString& field) const
{
    return asBoolean(fieldIndex(field));
}

int Table::asDate(const QString& field) const
{
    return asDate(fieldIndex(field));
}

QString Table::asString(const QString& field) const
{
    return asString(fieldIndex(field));
}

void Table::setInteger(const QString& field, std::int64_t value)
{
    setInteger(fieldIndex(field), value);
}

void Table::setFloat(const QString& field, double value)
{
    setFloat(fieldIndex(field), value);
}

void Table::setBoolean(const QString& field, bool value)
{
    setBoolean(fieldIndex(field), value);
}

void Table::setDate(const QString& field, int dayNumber)
{
    setDate(fieldIndex(field), dayNumber);
}

void Table::setString(const QString& field, const QString& value)
{
    setString(fieldIndex(field), value);
}

void Table::setNull(const QString& field)
{
    writable(fieldIndex(field)) = Value();
}

bool Table::isNull(int field) const
{
    return std::holds_alternative<std::monostate>(current(field));
}

std::int64_t Table::asInteger(int field) const
{
    const Value& value = current(field);
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<QString>(&value))
        return text->toLongLong();
    return 0;
}

double Table::asFloat(int field) const
{
    const Value& value = current(field);
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* text = std::get_if<QString>(&value))
        return text->toDouble();
    return 0;
}

QString Table::asString(int field) const
{
    const Value& value = current(field);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real);
    return QString();
}

void Table::setInteger(int field, std::int64_t value)
{
    writable(field) = value;
}

void Table::setFloat(int field, double value)
{
    writable(field) = value;
}

void Table::setString(int field, const QString& value)
{
    writable(field) = value;
}

int Table::fieldIndexOrMinus(const QString& field) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == field)
            return static_cast<int>(i);
    }
    return -1;
}

int Table::fieldIndex(const QString& field) const
{
    requireOpen();
    const int index = fieldIndexOrMinus(field);
    if (index < 0)
        throw DataAccessError(QStringLiteral("テーブル '%1' に項目 '%2' がありません").arg(m_name, field));
    return index;
}

const Table::Value& Table::current(int field) const
{
    requireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= m_row.size())
        throw DataAccessError(QStringLiteral("テーブル '%1' に %2 番目の項目がありません").arg(m_name).arg(field + 1));
    return m_row[field];
}

Table::Value& Table::writable(int field)
{
    requireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= m_row.size())
        throw DataAccessError(QStringLiteral("テーブル '%1' に %2 番目の項目がありません").arg(m_name).arg(field + 1));
    if (m_state == State::Browse)
        throw DataAccessError(notEditing(m_name));
    return m_row[field];
}

void Table::requireOpen() const
{
    if (!m_open)
        throw std::logic_error("the table is not open");
}

void Table::requireBrowse() const
{
    requireOpen();
    if (m_state != State::Browse)
        throw DataAccessError(QStringLiteral("テーブル '%1' は編集中または追加中です").arg(m_name));
}

void Table::readRow(sqlite3_stmt* query)
{
    const int offset = m_keyFields.empty() ? 1 : 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const int column = offset + static_cast<int>(i);
        Value& value = m_row[i];
        if (sqlite3_column_type(query, column) == SQLITE_NULL) {
            value = Value();
            continue;
        }
        switch (m_fields[i].type) {
        case FieldType::Float:
            value = sqlite3_column_double(query, column);
            break;
        case FieldType::String:
            value = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(query, column)), sqlite3_column_bytes(query, column));
            break;
        default:
            value = static_cast<std::int64_t>(sqlite3_column_int64(query, column));
            break;
        }
    }
    if (m_keyFields.empty())
        m_rowKey = {sqlite3_column_int64(query, 0)};
    else
        m_rowKey = keyOfRow();
    m_hasRow = true;
    m_eof = false;
}

KeyValues Table::keyOfRow() const
{
    KeyValues key;
    key.reserve(m_keyFields.size());
    for (int index : m_keyFields) {
        const auto* integer = std::get_if<std::int64_t>(&m_row[index]);
        key.push_back(integer ? *integer : 0);
    }
    return key;
}

bool Table::seekAfter(const KeyValues& key)
{
    endScan();
    sqlite3_stmt* walk = statement(Query::SeekAfter);
    for (std::size_t i = 0; i < key.size(); ++i)
        sqlite3_bind_int64(walk, static_cast<int>(i + 1), key[i]);
    bindRange(walk, static_cast<int>(key.size()) + 1);
    if (!stepRow(walk)) {
        m_hasRow = false;
        m_eof = true;
        return false;
    }
    readRow(walk);
    m_scan = walk;
    return true;
}

void Table::endScan() noexcept
{
    if (m_scan) {
        sqlite3_reset(m_scan);
        m_scan = nullptr;
    }
}

} // namespace rivola
