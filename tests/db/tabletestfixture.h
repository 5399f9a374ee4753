#pragma once

// The fixtures the table layer's tests share: a temporary database folder or a database on the
// tests' own server, and two small tables.
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "tests/support/testserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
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

// What the table tests share: a temporary folder and rows of the keyed table.
class TableTestBase {
protected:
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    static void addKeyed(Table& table, int a, int b, const QString& text = QString())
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

// Tests of what only a folder of table files has: the files themselves.
class TableTest : public ::testing::Test, public TableTestBase {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
};

enum class Store { Folder, Server };

// The name of a test's store in its parameterised name: "…/Folder" or "…/Server".
inline std::string StoreName(const ::testing::TestParamInfo<Store>& info)
{
    return info.param == Store::Folder ? "Folder" : "Server";
}

// Tests that hold for both stores: each runs once on a temporary folder and once on a new
// database of the test process's own server.
class StoreTableTest : public ::testing::TestWithParam<Store>, public TableTestBase {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (GetParam() == Store::Server) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
    }

    bool onServer() const { return GetParam() == Store::Server; }
    // The database the test works on: the folder, or the server's address.
    QString location() const { return onServer() ? m_address : folder(); }
    // The text an error message ends with where it names the table's place.
    QString placeOf(const QString& table) const
    {
        return onServer() ? QStringLiteral("（データベースサーバー '%1'）").arg(m_address)
                          : QStringLiteral("（ファイル '%1%2.dat'）").arg(folder(), table);
    }

    QString m_address;
};

} // namespace rivola
