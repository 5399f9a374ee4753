// Moving over a table's rows: key order, ranges and the lookup of a key.
#include "tests/db/tabletestfixture.h"

namespace rivola {
namespace {

TEST_P(StoreTableTest, RowsComeInKeyOrderWithinTheRange)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    for (const auto& [a, b] : std::vector<std::pair<int, int>> {{2, 5}, {1, 9}, {2, -3}, {1, 0}, {3, 1}, {2, 0}})
        addKeyed(table, a, b);

    using Keys = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk(table), (Keys {{1, 0}, {1, 9}, {2, -3}, {2, 0}, {2, 5}, {3, 1}}));
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recordCount(), 6);

    table.setRange({2});
    EXPECT_EQ(walk(table), (Keys {{2, -3}, {2, 0}, {2, 5}}));
    EXPECT_EQ(table.recordCount(), 3);
    ASSERT_TRUE(table.last());
    EXPECT_EQ(table.asInteger(QStringLiteral("B")), 5);

    table.setRange({2, 0});
    EXPECT_EQ(walk(table), (Keys {{2, 0}}));
    table.setRange({7});
    EXPECT_EQ(walk(table), Keys {});
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recordCount(), 0);

    table.cancelRange();
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_P(StoreTableTest, FindKeyMovesOnlyWhenTheKeyIsThere)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 1, 1, QStringLiteral("one"));
    addKeyed(table, 2, 7, QStringLiteral("two"));
    addKeyed(table, 2, 8, QStringLiteral("three"));

    ASSERT_TRUE(table.findKey({2, 8}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("three"));
    EXPECT_FALSE(table.findKey({2, 9}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("three"));
    // A value outside the key column's range is a key that is not there.
    EXPECT_FALSE(table.findKey({40000, 1}));
    table.setRange({-40000});
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_FALSE(table.first());
    table.cancelRange();
    // A lookup of the leading column finds the first row of that value.
    ASSERT_TRUE(table.findKey({2}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("two"));
    // The walk goes on from the row found.
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("three"));

    Table plain(database, QStringLiteral("Plain"));
    database.createTable(plainDef());
    plain.open();
    try {
        plain.findKey({1});
        FAIL() << "a lookup on a table without a key must fail";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::NoIndex);
        EXPECT_EQ(error.table, QStringLiteral("Plain"));
    }
}

// The rows counted by the leading key columns in one query: groups in key order, none for a
// value without rows, and only those of the range.
TEST_P(StoreTableTest, RecordCountsCountTheRowsOfEachLeadingKey)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    EXPECT_EQ(table.recordCounts(1), (std::vector<std::pair<KeyValues, std::int64_t>> {}));
    for (const auto& [a, b] : std::vector<std::pair<int, int>> {{3, 0}, {1, 5}, {1, 2}, {-4, 1}, {3, 9}, {3, 4}})
        addKeyed(table, a, b);
    EXPECT_EQ(table.recordCounts(1), (std::vector<std::pair<KeyValues, std::int64_t>> {{{-4}, 1}, {{1}, 2}, {{3}, 3}}));
    EXPECT_EQ(table.recordCounts(2),
        (std::vector<std::pair<KeyValues, std::int64_t>> {
            {{-4, 1}, 1}, {{1, 2}, 1}, {{1, 5}, 1}, {{3, 0}, 1}, {{3, 4}, 1}, {{3, 9}, 1}}));
    table.setRange({3});
    EXPECT_EQ(table.recordCounts(1), (std::vector<std::pair<KeyValues, std::int64_t>> {{{3}, 3}}));
    table.setRange({2});
    EXPECT_EQ(table.recordCounts(1), (std::vector<std::pair<KeyValues, std::int64_t>> {}));

    for (const int columns : {0, 3}) {
        try {
            table.recordCounts(columns);
            FAIL() << columns << " key columns must be refused";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::NoIndex) << columns;
        }
    }
    database.createTable(plainDef());
    Table plain(database, QStringLiteral("Plain"));
    plain.open();
    EXPECT_THROW(plain.recordCounts(1), EngineError);
}

} // namespace
} // namespace rivola
