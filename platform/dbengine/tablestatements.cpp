// The SQL a table object runs, and the cache of its prepared statements.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/sqliteconnection.h"

#include <sqlite3.h>

namespace rivola {

sqlite3_stmt* Table::statement(Query query, int keyValues)
{
    // The range's length is part of the statement too, since it adds its own conditions.
    const int cacheKey = static_cast<int>(query) << 16 | keyValues << 8 | static_cast<int>(m_range.size());
    sqlite3_stmt* cached = m_statements.value(cacheKey);
    if (cached) {
        if (cached == m_scan)
            m_scan = nullptr;
        sqlite3_reset(cached);
        return cached;
    }
    const QByteArray utf8 = sqlFor(query, keyValues).toUtf8();
    const int result = sqlite3_prepare_v3(m_connection->handle(), utf8.constData(), static_cast<int>(utf8.size()),
        SQLITE_PREPARE_PERSISTENT, &cached, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(cached);
        fail(result);
    }
    m_statements.insert(cacheKey, cached);
    return cached;
}

QString Table::sqlFor(Query query, int keyValues) const
{
    const QString select = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + m_source;
    const auto parameters = [](int first, std::size_t count) {
        QStringList list;
        for (std::size_t i = 0; i < count; ++i)
            list << QStringLiteral("?") + QString::number(first + static_cast<int>(i));
        return list.join(QLatin1Char(','));
    };
    const QString whereRange = m_range.empty() ? QString() : QStringLiteral(" WHERE ") + rangeCondition(1);
    const std::size_t keyColumns = m_keyFields.empty() ? 1 : m_keyFields.size();
    QStringList columns;
    for (const FieldDef& field : m_fields)
        columns << QuoteName(field.name);

    switch (query) {
    case Query::Layout:
        return QStringLiteral("PRAGMA ") + m_source.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".table_info(")
            + StoredTableName() + QLatin1Char(')');
    case Query::First:
        return select + whereRange + QStringLiteral(" ORDER BY ") + m_keyList;
    case Query::Last:
        return select + whereRange + QStringLiteral(" ORDER BY ") + m_keyListDesc + QStringLiteral(" LIMIT 1");
    case Query::SeekAfter: {
        QString sql = select + QStringLiteral(" WHERE (") + m_keyList + QStringLiteral(")>(")
            + parameters(1, keyColumns) + QLatin1Char(')');
        if (!m_range.empty())
            sql += QStringLiteral(" AND ") + rangeCondition(static_cast<int>(keyColumns) + 1);
        return sql + QStringLiteral(" ORDER BY ") + m_keyList;
    }
    case Query::FindKey: {
        QStringList conditions;
        for (int i = 0; i < keyValues; ++i)
            conditions << QuoteName(m_fields[m_keyFields[i]].name) + QStringLiteral("=?") + QString::number(i + 1);
        if (!m_range.empty())
            conditions << rangeCondition(keyValues + 1);
        return select + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
            + QStringLiteral(" ORDER BY ") + m_keyList + QStringLiteral(" LIMIT 1");
    }
    case Query::Count:
        return QStringLiteral("SELECT COUNT(*) FROM ") + m_source + whereRange;
    case Query::EmptyRange:
        return QStringLiteral("DELETE FROM ") + m_source + whereRange;
    case Query::Insert:
        return QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") + columns.join(QLatin1Char(','))
            + QStringLiteral(") VALUES (") + parameters(1, m_fields.size()) + QLatin1Char(')');
    case Query::InsertRows: {
        QStringList values;
        for (int row = 0; row < keyValues; ++row)
            values << QLatin1Char('(') + parameters(1 + row * static_cast<int>(m_fields.size()), m_fields.size())
                    + QLatin1Char(')');
        return QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") + columns.join(QLatin1Char(','))
            + QStringLiteral(") VALUES ") + values.join(QLatin1Char(','));
    }
    case Query::Update: {
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments << columns[i] + QStringLiteral("=?") + QString::number(i + 1);
        return QStringLiteral("UPDATE ") + m_source + QStringLiteral(" SET ") + assignments.join(QLatin1Char(','))
            + QStringLiteral(" WHERE (") + m_keyList + QStringLiteral(")=(")
            + parameters(static_cast<int>(m_fields.size()) + 1, keyColumns) + QLatin1Char(')');
    }
    case Query::Delete:
        return QStringLiteral("DELETE FROM ") + m_source + QStringLiteral(" WHERE (") + m_keyList
            + QStringLiteral(")=(") + parameters(1, keyColumns) + QLatin1Char(')');
    }
    return QString();
}

QString Table::rangeCondition(int firstParameter) const
{
    QStringList conditions;
    for (std::size_t i = 0; i < m_range.size(); ++i)
        conditions << QuoteName(m_fields[m_keyFields[i]].name) + QStringLiteral("=?")
                + QString::number(firstParameter + static_cast<int>(i));
    return conditions.join(QStringLiteral(" AND "));
}

int Table::bindRange(sqlite3_stmt* query, int firstParameter) const
{
    for (std::size_t i = 0; i < m_range.size(); ++i)
        sqlite3_bind_int64(query, firstParameter + static_cast<int>(i), m_range[i]);
    return firstParameter + static_cast<int>(m_range.size());
}

void Table::bindRow(sqlite3_stmt* change, int firstParameter, const std::vector<Value>& row) const
{
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int parameter = firstParameter + static_cast<int>(i);
        if (const auto* integer = std::get_if<std::int64_t>(&row[i]))
            sqlite3_bind_int64(change, parameter, *integer);
        else if (const auto* real = std::get_if<double>(&row[i]))
            sqlite3_bind_double(change, parameter, *real);
        else if (const auto* text = std::get_if<QString>(&row[i])) {
            const QByteArray utf8 = text->toUtf8();
            sqlite3_bind_text(change, parameter, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_null(change, parameter);
    }
}

bool Table::stepRow(sqlite3_stmt* query)
{
    const int result = sqlite3_step(query);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE) {
        sqlite3_reset(query);
        return false;
    }
    sqlite3* db = m_connection->handle();
    const EngineError error = SqliteError(
        result, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_system_errno(db), m_database.folder(), m_name);
    // Reset before raising, so the failed statement holds no lock on the file.
    sqlite3_reset(query);
    if (query == m_scan)
        m_scan = nullptr;
    throw error;
}

void Table::fail(int result) const
{
    m_connection->fail(result, m_name);
}

} // namespace rivola
