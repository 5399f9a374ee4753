// Moving over a table's rows in key order: first, next and last, the lookup of a key, the range
// of rows a table object sees, and reading the current row from a statement.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/storeconnection.h"

#include <algorithm>

namespace rivola {

// Starts a scan: the statement stays stepping in m_scan, so next() can move on without a new
// query.
bool Table::first()
{
    requireBrowse();
    endScan();
    StoreStatement* walk = statement(Query::First);
    // Any range values are bound from parameter 1 on.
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

// There are two paths. With a live scan the same statement just steps. After findKey or last,
// which keep no scan, seekAfter looks for the row that follows the current key.
bool Table::next()
{
    requireBrowse();
    if (!m_hasRow || m_eof)
        return false;
    if (m_scan) {
        StoreStatement* walk = m_scan;
        if (stepRow(walk)) {
            readRow(walk);
            return true;
        }
        m_scan = nullptr;
        // The last row stays the current one, as at the end of any walk.
        m_eof = true;
        return false;
    }
    // seekAfter clears m_hasRow when nothing follows; these copies and the restore below keep the
    // old row current, with m_eof set.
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

// Resets its statement instead of keeping a scan, so a next() after last() goes through seekAfter,
// finds nothing after the last key and leaves the last row current.
bool Table::last()
{
    requireBrowse();
    endScan();
    StoreStatement* query = statement(Query::Last);
    bindRange(query, 1);
    const bool found = stepRow(query);
    if (found)
        readRow(query);
    else
        m_hasRow = false;
    m_eof = !found;
    query->reset();
    return found;
}

// The count must lie between 1 and the key's length. For example, a two-field key accepts 1 or 2
// values; 0 or 3 throws NoIndex, and so does any count on a table without a key.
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

// The key values take parameters 1..n, and the range follows from n+1. The statement is chosen per
// value count. On a miss, the current row and flags stay as they were.
bool Table::findKey(const KeyValues& values)
{
    requireBrowse();
    requireKeyPrefix(values.size(), QStringLiteral("検索"));
    endScan();
    StoreStatement* query = statement(Query::FindKey, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        query->bindInteger(static_cast<int>(i + 1), values[i]);
    bindRange(query, static_cast<int>(values.size()) + 1);
    const bool found = stepRow(query);
    if (found) {
        readRow(query);
        m_eof = false;
    }
    query->reset();
    return found;
}

// Leaves no current row; first() or findKey must come next.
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

// Needs only an open table, so it also works while editing. It uses its own statement and leaves a
// running scan alone. It counts just the rows inside the range.
std::int64_t Table::recordCount()
{
    requireOpen();
    StoreStatement* query = statement(Query::Count);
    bindRange(query, 1);
    const std::int64_t count = stepRow(query) ? query->integer(0) : 0;
    query->reset();
    return count;
}

// A negative keyColumns becomes 0 and so throws. In each result row the key is in columns
// 0..keyColumns-1 and the count in column keyColumns. With keyColumns 2, for example, columns 0
// and 1 hold the key and column 2 the count.
std::vector<std::pair<KeyValues, std::int64_t>> Table::recordCounts(int keyColumns)
{
    requireBrowse();
    requireKeyPrefix(static_cast<std::size_t>(std::max(keyColumns, 0)), QStringLiteral("件数の集計"));
    endScan();
    StoreStatement* query = statement(Query::CountByKey, keyColumns);
    bindRange(query, 1);
    std::vector<std::pair<KeyValues, std::int64_t>> counts;
    while (stepRow(query)) {
        KeyValues key;
        key.reserve(static_cast<std::size_t>(keyColumns));
        for (int i = 0; i < keyColumns; ++i)
            key.push_back(query->integer(i));
        counts.emplace_back(std::move(key), query->integer(keyColumns));
    }
    return counts;
}

// A table without a key reads its fields from column 1 on; column 0 then serves as the row's
// one-value key.
void Table::readRow(StoreStatement* query)
{
    const int offset = m_keyFields.empty() ? 1 : 0;
    query->readRow(offset, m_fields, m_row);
    if (m_keyFields.empty())
        m_rowKey = {query->integer(0)};
    else
        m_rowKey = keyOfRow();
    m_hasRow = true;
    m_eof = false;
}

// A key field that holds no integer counts as 0.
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
    StoreStatement* walk = statement(Query::SeekAfter);
    for (std::size_t i = 0; i < key.size(); ++i)
        walk->bindInteger(static_cast<int>(i + 1), key[i]);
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

// Resetting frees the statement for the next query that uses it.
void Table::endScan() noexcept
{
    if (m_scan) {
        m_scan->reset();
        m_scan = nullptr;
    }
}

} // namespace rivola
