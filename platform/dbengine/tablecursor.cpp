// Moving over a table's rows in key order: first, next and last, the lookup of a key, the range
// of rows a table object sees, and reading the current row from a statement.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/sqliteconnection.h"

namespace rivola {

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
