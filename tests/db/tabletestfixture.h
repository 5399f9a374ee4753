#pragma once

// The fixture the table layer's tests share: a temporary database folder and two small tables.
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace rivola {

// A keyed table with every column type and a table without a key, both small enough to read.
inline TableDef keyedDef()
{
    return TableDef {QStringLiteral("Keyed"),
        {
            {QStringLiteral("A"), FieldType::SmallInt, 0, true},
            {QStringLiteral("B"), FieldType::SmallInt, 0, true},
            {QStringLiteral("N"), FieldType::Integer, 0, false},
            {QStringLiteral("F"), FieldType::Float, 0, false},
            {QStringLiteral("OK"), FieldType::Boolean, 0, false},
            {QStringLiteral("D"), FieldType::Date, 0, false},
            {QStringLiteral("S"), FieldType::String, 10, false},
        },
        {QStringLiteral("A"), QStringLiteral("B")}};
}

inline TableDef plainDef()
{
    return TableDef {QStringLiteral("Plain"),
        {
            {QStringLiteral("PORT"), FieldType::SmallInt, 0, false},
            {QStringLiteral("ADDRESS"), FieldType::String, 60, false},
        },
        {}};
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    void addKeyed(Table& table, int a, int b, const QString& text = QString())
    {
        table.append();
        table.setInteger(QStringLiteral("A"), a);
        table.setInteger(QStringLiteral("B"), b);
        if (!text.isNull())
            table.setString(QStringLiteral("S"), text);
        table.post();
    }

    // Every (A, B) of the rows the table walks over from its first row.
    static std::vector<std::pair<int, int>> walk(Table& table)
    {
        std::vector<std::pair<int, int>> keys;
        for (bool more = table.first(); more; more = table.next())
            keys.emplace_back(table.asInteger(QStringLiteral("A")), table.asInteger(QStringLiteral("B")));
        return keys;
    }

    QTemporaryDir m_dir;
};

} // namespace rivola
