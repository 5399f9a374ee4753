// The SQL a table object runs, and the cache of its prepared statements.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/storeconnection.h"

namespace rivola {

StoreStatement* Table::statement(Query query, int keyValues)
{
    // The range's length is part of the statement too, since it adds its own conditions.
    const int cacheKey = static_cast<int>(query) << 16 | keyValues << 8 | static_cast<int>(m_range.size());
    const auto cached = m_statements.find(cacheKey);
    if (cached != m_statements.end()) {
        StoreStatement* statement = cached->second.get();
        if (statement == m_scan)
            m_scan = nullptr;
        statement->reset();
        return statement;
    }
    std::unique_ptr<StoreStatement> prepared = m_connection->prepare(sqlFor(query, keyValues), m_name);
    StoreStatement* statement = prepared.get();
    m_statements.emplace(cacheKey, std::move(prepared));
    return statement;
}

QString Table::sqlFor(Query query, int keyValues) const
{
    const QString select = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + m_source;
    // The values of a key.
    const auto parameters = [this](int first, std::size_t count) {
        QStringList list;
        for (std::size_t i = 0; i < count; ++i)
            list << m_connection->keyParameter(first + static_cast<int>(i));
        return list.join(QLatin1Char(','));
    };
    // The values of a row, each parameter written into its field.
    const auto rowValues = [this](int first) {
        QStringList list;
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            list << m_connection->writeColumn(m_fields[i], m_connection->parameter(first + static_cast<int>(i)));
        return list.join(QLatin1Char(','));
    };
    const QString whereRange = m_range.empty() ? QString() : QStringLiteral(" WHERE ") + rangeCondition(1);
    const std::size_t keyColumns = m_keyFields.empty() ? 1 : m_keyFields.size();
    QStringList columns;
    for (const FieldDef& field : m_fields)
        columns << QuoteName(field.name);

    switch (query) {
    case Query::Layout:
        return m_connection->layoutQuery(m_name, m_source);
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
            conditions << QuoteName(m_fields[m_keyFields[i]].name) + QLatin1Char('=')
                    + m_connection->keyParameter(i + 1);
        if (!m_range.empty())
            conditions << rangeCondition(keyValues + 1);
        return select + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
            + QStringLiteral(" ORDER BY ") + m_keyList + QStringLiteral(" LIMIT 1");
    }
    case Query::Count:
        return QStringLiteral("SELECT COUNT(*) FROM ") + m_source + whereRange;
    case Query::CountByKey: {
        QStringList grouped;
        for (int i = 0; i < keyValues; ++i)
            grouped << QuoteName(m_fields[m_keyFields[i]].name);
        const QString list = grouped.join(QLatin1Char(','));
        return QStringLiteral("SELECT ") + list + QStringLiteral(",COUNT(*) FROM ") + m_source + whereRange
            + QStringLiteral(" GROUP BY ") + list + QStringLiteral(" ORDER BY ") + list;
    }
    case Query::EmptyRange:
        return QStringLiteral("DELETE FROM ") + m_source + whereRange;
    case Query::Insert:
        return QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") + columns.join(QLatin1Char(','))
            + QStringLiteral(") VALUES (") + rowValues(1) + QLatin1Char(')');
    case Query::InsertRows: {
        const QString arrays = m_connection->rowsFromArrays(m_fields, 1);
        if (!arrays.isEmpty()) {
            QStringList fromArrays;
            for (std::size_t i = 0; i < m_fields.size(); ++i)
                fromArrays << m_connection->writeColumn(m_fields[i], QLatin1Char('c') + QString::number(i + 1));
            return QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                + QStringLiteral(") SELECT ") + fromArrays.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + arrays;
        }
        QStringList values;
        for (int row = 0; row < keyValues; ++row)
            values << QLatin1Char('(') + rowValues(1 + row * static_cast<int>(m_fields.size())) + QLatin1Char(')');
        return QStringLiteral("INSERT INTO ") + m_source + QStringLiteral(" (") + columns.join(QLatin1Char(','))
            + QStringLiteral(") VALUES ") + values.join(QLatin1Char(','));
    }
    case Query::Update: {
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments << columns[i] + QLatin1Char('=')
                    + m_connection->writeColumn(m_fields[i], m_connection->parameter(static_cast<int>(i) + 1));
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
        conditions << QuoteName(m_fields[m_keyFields[i]].name) + QLatin1Char('=')
                + m_connection->keyParameter(firstParameter + static_cast<int>(i));
    return conditions.join(QStringLiteral(" AND "));
}

int Table::bindRange(StoreStatement* query, int firstParameter) const
{
    for (std::size_t i = 0; i < m_range.size(); ++i)
        query->bindInteger(firstParameter + static_cast<int>(i), m_range[i]);
    return firstParameter + static_cast<int>(m_range.size());
}

bool Table::stepRow(StoreStatement* query)
{
    try {
        return query->step();
    } catch (...) {
        if (query == m_scan)
            m_scan = nullptr;
        throw;
    }
}

} // namespace rivola
