// Writing a table's rows: append, edit, post, cancel and delete of the current row, the batch
// append in a transaction, and the deletion of the current range.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/storeconnection.h"

#include <algorithm>

namespace rivola {

void Table::emptyRange()
{
    requireBrowse();
    m_database.endReads();
    StoreStatement* change = statement(Query::EmptyRange);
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
        throw DataAccessError(notEditingText());
    // Checking normalises in place (texts cut, booleans 0 or 1); a refused row keeps equal values.
    checkRow(m_row);
    m_database.endReads();

    StoreStatement* change = statement(m_state == State::Insert ? Query::Insert : Query::Update);
    change->bindRow(1, m_row);
    if (m_state == State::Edit) {
        const int keyParameter = static_cast<int>(m_fields.size()) + 1;
        for (std::size_t i = 0; i < m_rowKey.size(); ++i)
            change->bindInteger(keyParameter + static_cast<int>(i), m_rowKey[i]);
    }
    stepRow(change);

    const bool inserted = m_state == State::Insert;
    m_state = State::Browse;
    m_hasRow = true;
    m_eof = false;
    if (m_keyFields.empty()) {
        if (inserted)
            m_rowKey = {m_connection->lastInsertRowId()};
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
        // The row the caller fills, checked as post() checks it.
        const auto filledRow = [&](std::int64_t position) {
            m_row.assign(m_fields.size(), Value());
            m_state = State::Insert;
            fill(position);
            checkRow(m_row);
            m_state = State::Browse;
        };
        const bool arrays = !m_connection->rowsFromArrays(m_fields, 1).isEmpty();
        const int fields = static_cast<int>(m_fields.size());
        std::int64_t done = 0;
        while (done < count) {
            if (arrays) {
                // A store that takes arrays gets thousands of rows in one statement of one
                // parameter per field: few round trips, one plan.
                const auto rows = static_cast<std::size_t>(std::min<std::int64_t>(RowsPerArrayStatement, count - done));
                StoreStatement* change = statement(Query::InsertRows);
                std::vector<std::vector<Value>> batch;
                batch.reserve(rows);
                for (std::size_t row = 0; row < rows; ++row) {
                    filledRow(done + static_cast<std::int64_t>(row));
                    batch.push_back(m_row);
                }
                change->bindColumns(1, batch);
                m_database.endReads();
                stepRow(change);
                done += static_cast<std::int64_t>(rows);
                continue;
            }
            const int rows = static_cast<int>(std::min<std::int64_t>(RowsPerStatement, count - done));
            StoreStatement* change = statement(Query::InsertRows, rows);
            for (int row = 0; row < rows; ++row) {
                filledRow(done + row);
                change->bindRow(1 + row * fields, m_row);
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
    m_rowKey = m_keyFields.empty() ? KeyValues {m_connection->lastInsertRowId()} : keyOfRow();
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
    StoreStatement* change = statement(Query::Delete);
    for (std::size_t i = 0; i < key.size(); ++i)
        change->bindInteger(static_cast<int>(i + 1), key[i]);
    stepRow(change);
    seekAfter(key);
}

} // namespace rivola
