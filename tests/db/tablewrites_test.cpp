// Writing rows: edit, post and delete, the batch append, transactions over two tables and the
// locks of other processes.
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace rivola {
namespace {

// Runs once on each store. Five rows (1,0) to (1,4) with texts r0 to r4 are stored; row (1,2) is
// edited, two key violations are refused, and then every row from (1,1) to the end of the range is
// deleted, so only (1,0) is left.
TEST_P(StoreTableTest, EditPostAndDeleteChangeTheRightRows)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    for (int b = 0; b < 5; ++b)
        addKeyed(table, 1, b, QStringLiteral("r%1").arg(b));

    // The edit changes only S, so the row keeps its key: findKey still finds it, and the count
    // stays at 5.
    ASSERT_TRUE(table.findKey({1, 2}));
    table.edit();
    table.setString(QStringLiteral("S"), QStringLiteral("changed"));
    table.post();
    ASSERT_TRUE(table.findKey({1, 2}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("changed"));
    EXPECT_EQ(table.recordCount(), 5);

    // Changing the key onto another row's key is a key violation.
    table.edit();
    // Row (1,2) would become (1,3), a key that row r3 already holds.
    table.setInteger(QStringLiteral("B"), 3);
    try {
        table.post();
        FAIL() << "a duplicate key must be refused";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::KeyViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
    }
    // The refused edit is still pending and must be dropped before the next append. The append of
    // (1,4) is refused the same way, and the second cancel drops that pending row before the walk.
    table.cancel();
    EXPECT_THROW(addKeyed(table, 1, 4), EngineError);
    table.cancel();

    // Deleting while walking: the walk goes on with the next row.
    table.setRange({1});
    ASSERT_TRUE(table.findKey({1, 1}));
    // After a delete, the table stands on the next row in key order: deleting (1,1) leaves it on
    // (1,2).
    table.deleteRecord();
    EXPECT_EQ(table.asInteger(QStringLiteral("B")), 2);
    // Each delete moves on by one row, so this loop removes (1,2), (1,3) and (1,4) and stops at
    // eof. Row (1,0) lies before the first deleted row and stays.
    while (!table.eof())
        table.deleteRecord();
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{1, 0}}));
}

// Two Table objects share one Database. The writer appends group 2 while the reader is walking
// group 1, and the reader must neither lose its place nor stop early.
TEST_P(StoreTableTest, WritingDuringAWalkOfAnotherTableObjectKeepsTheWalkGoing)
{
    Database database(location());
    database.createTable(keyedDef());
    Table reader(database, QStringLiteral("Keyed"));
    Table writer(database, QStringLiteral("Keyed"));
    reader.open();
    writer.open();
    for (int b = 0; b < 4; ++b)
        addKeyed(writer, 1, b);
    // Copy every row of case group 1 into group 2, the way a case is duplicated.
    reader.setRange({1});
    int copied = 0;
    for (bool more = reader.first(); more; more = reader.next()) {
        addKeyed(writer, 2, static_cast<int>(reader.asInteger(QStringLiteral("B"))));
        ++copied;
    }
    // Exactly four rows were copied, so the walk visited each row of group 1 once.
    EXPECT_EQ(copied, 4);
    writer.setRange({2});
    EXPECT_EQ(writer.recordCount(), 4);
}

// appendRows calls the fill function once for each row index, from 0 to count - 1, and stores the
// rows in batches of statements. A batch that fails stores none of its rows.
TEST_P(StoreTableTest, AppendRowsStoresAllRowsOrNone)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    const int a = table.fieldNumber(QStringLiteral("A"));
    const int b = table.fieldNumber(QStringLiteral("B"));
    const int s = table.fieldNumber(QStringLiteral("S"));

    // More rows than one statement takes, and a remainder.
    table.appendRows(150, [&](std::int64_t row) {
        table.setInteger(a, 1);
        table.setInteger(b, row);
        table.setString(s, QStringLiteral("行番号：%1").arg(row));
    });
    EXPECT_EQ(table.recordCount(), 150);
    // After the batch, the table stands on the last row it appended, whose B is row index 149.
    EXPECT_EQ(table.asInteger(b), 149);
    ASSERT_TRUE(table.findKey({1, 100}));
    // S holds 10 bytes. "行番号：100" is four two-byte characters plus "100", which makes 11 bytes, so
    // the cut leaves "行番号：10".
    EXPECT_EQ(table.asString(s), QStringLiteral("行番号：10")); // cut to 10 bytes like any posted text

    // Each case spoils one row of an otherwise new group 2 batch. Row 70 puts 40000 into the
    // SmallInt column B. Row 140 repeats the stored key (1,5). Row 3 repeats (2,0), which row 0 of
    // the same batch uses.
    struct Case {
        const char* what;
        std::int64_t badRow;
        int a;
        std::int64_t b;
    } const refused[] = {
        {"value out of range in the second statement", 70, 2, 40000},
        {"duplicate of a stored row in the third statement", 140, 1, 5},
        {"duplicate within the first statement", 3, 2, 0},
    };
    for (const Case& c : refused) {
        EXPECT_ANY_THROW(table.appendRows(150, [&](std::int64_t row) {
            // Every row except badRow gets the new key (2, row), so only the spoiled row can cause
            // the refusal.
            table.setInteger(a, row == c.badRow ? c.a : 2);
            table.setInteger(b, row == c.badRow ? c.b : row);
        })) << c.what;
        table.cancelRange();
        // The stored count is still 150 after every refused case, so no statement of a failed
        // batch kept its rows.
        EXPECT_EQ(table.recordCount(), 150) << c.what;
    }

    // Inside a transaction of the caller, the caller's rollback takes the rows back too.
    {
        // The transaction is never committed, so leaving the block rolls it back, and the batch's
        // five rows go with it.
        Transaction transaction(database);
        table.appendRows(5, [&](std::int64_t row) {
            table.setInteger(a, 3);
            table.setInteger(b, row);
        });
        // Inside the open transaction, the five new rows are already counted.
        EXPECT_EQ(table.recordCount(), 155);
    }
    EXPECT_EQ(table.recordCount(), 150);
}

// The batch append carries every kind of value through unchanged, also texts made of the
// characters that delimit values inside a batch, and over more rows than one statement takes on
// either store.
TEST_P(StoreTableTest, AppendRowsKeepsEveryValueAsGiven)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // The fill function sets only the values that are present, so each empty optional leaves its
    // column null.
    struct Row {
        std::optional<std::int64_t> n;
        std::optional<double> f;
        std::optional<bool> ok;
        std::optional<int> d;
        std::optional<QString> s; // at most 10 Shift-JIS bytes, so nothing is cut
    };
    // These are edge values for each column: both ends of the 32-bit range, the largest double and
    // a tiny negative double, 0.1 and 29.2 (which are no exact binary fractions), and texts made
    // of quotes, backslashes, commas, braces, the word NULL and SQL-like punctuation.
    const Row rows[] = {
        {0, 0.0, false, 0, QString()},
        {-2147483648LL, -1e-300, true, -693593, QStringLiteral("\"a\"")},
        {2147483647LL, 1.7976931348623157e308, false, 2958465, QStringLiteral("\\\\")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {7, 0.1, true, 36526, QStringLiteral("NULL")},
        {-7, 29.2, std::nullopt, 1, QStringLiteral("{a,b}")},
        {1, -0.5, false, std::nullopt, QStringLiteral(" , ")},
        {2, 3.0, true, 45000, QStringLiteral("山田\"\\")},
        {3, std::nullopt, true, 2, QStringLiteral("'); --")},
    };
    constexpr std::int64_t kRows = 8200; // more than one statement of either store
    // There are nine special rows.
    const std::int64_t special = static_cast<std::int64_t>(std::size(rows));
    const int a = table.fieldNumber(QStringLiteral("A"));
    const int b = table.fieldNumber(QStringLiteral("B"));
    table.appendRows(kRows, [&](std::int64_t position) {
        table.setInteger(a, 5);
        table.setInteger(b, position);
        // The special rows come last, so they fall into the last statement of a batch.
        const std::int64_t index = position - (kRows - special);
        if (index < 0) {
            table.setInteger(QStringLiteral("N"), position);
            return;
        }
        const Row& row = rows[index];
        if (row.n)
            table.setInteger(QStringLiteral("N"), *row.n);
        if (row.f)
            table.setFloat(QStringLiteral("F"), *row.f);
        if (row.ok)
            table.setBoolean(QStringLiteral("OK"), *row.ok);
        if (row.d)
            table.setDate(QStringLiteral("D"), *row.d);
        if (row.s)
            table.setString(QStringLiteral("S"), *row.s);
    });
    EXPECT_EQ(table.recordCount(), kRows);
    // Row 4321 is an ordinary row: its N equals its position, and its S was never set, so it stays
    // null.
    ASSERT_TRUE(table.findKey({5, 4321}));
    EXPECT_EQ(table.asInteger(QStringLiteral("N")), 4321);
    EXPECT_TRUE(table.isNull(QStringLiteral("S")));
    for (std::int64_t index = 0; index < special; ++index) {
        const Row& row = rows[index];
        // Special row i has key (5, 8191 + i).
        ASSERT_TRUE(table.findKey({5, kRows - special + index})) << index;
        EXPECT_EQ(table.isNull(QStringLiteral("N")), !row.n) << index;
        // A null cell reads back as the zero value of its type (0, 0.0, false, 0 or an empty
        // string), which is the value_or fallback in each check.
        EXPECT_EQ(table.asInteger(QStringLiteral("N")), row.n.value_or(0)) << index;
        EXPECT_EQ(table.isNull(QStringLiteral("F")), !row.f) << index;
        EXPECT_EQ(table.asFloat(QStringLiteral("F")), row.f.value_or(0.0)) << index;
        EXPECT_EQ(table.isNull(QStringLiteral("OK")), !row.ok) << index;
        EXPECT_EQ(table.asBoolean(QStringLiteral("OK")), row.ok.value_or(false)) << index;
        EXPECT_EQ(table.isNull(QStringLiteral("D")), !row.d) << index;
        EXPECT_EQ(table.asDate(QStringLiteral("D")), row.d.value_or(0)) << index;
        EXPECT_EQ(table.isNull(QStringLiteral("S")), !row.s) << index;
        EXPECT_EQ(table.asString(QStringLiteral("S")), row.s.value_or(QString())) << index;
    }
}

// Plain has no key. On an empty table, first() is false, and edit followed by post adds a row
// instead of changing one.
TEST_P(StoreTableTest, ATableWithoutKeyKeepsAppendOrderAndEditOfAnEmptyTableAppends)
{
    Database database(location());
    database.createTable(plainDef());
    Table plain(database, QStringLiteral("Plain"));
    plain.open();
    EXPECT_FALSE(plain.first());
    plain.edit();
    plain.setInteger(QStringLiteral("PORT"), 8080);
    plain.post();
    EXPECT_EQ(plain.recordCount(), 1);

    ASSERT_TRUE(plain.first());
    // This time there is a current row, so edit changes it in place. The count stays at 1, and the
    // PORT set earlier survives next to the new ADDRESS.
    plain.edit();
    plain.setString(QStringLiteral("ADDRESS"), QStringLiteral("proxy.example.com"));
    plain.post();
    EXPECT_EQ(plain.recordCount(), 1);
    ASSERT_TRUE(plain.first());
    EXPECT_EQ(plain.asInteger(QStringLiteral("PORT")), 8080);
    EXPECT_EQ(plain.asString(QStringLiteral("ADDRESS")), QStringLiteral("proxy.example.com"));
}

TEST_P(StoreTableTest, ATransactionOverTwoTablesCommitsBothOrNeither)
{
    // Other is the keyed definition under a second name, so both tables have the same columns.
    TableDef other = keyedDef();
    other.name = QStringLiteral("Other");
    Database database(location());
    database.createTable(keyedDef());
    database.createTable(other);
    {
        Table first(database, QStringLiteral("Keyed"));
        Table second(database, QStringLiteral("Other"));
        first.open();
        second.open();
        // The transaction is started after both tables are open and covers the writes to both of
        // them.
        Transaction transaction(database);
        addKeyed(first, 1, 1);
        addKeyed(second, 1, 1);
        // Leaving the scope without commit rolls both back.
    }
    {
        Table first(database, QStringLiteral("Keyed"));
        Table second(database, QStringLiteral("Other"));
        first.open();
        second.open();
        // Both counts are 0, so the rollback of the first block reached both tables.
        EXPECT_EQ(first.recordCount(), 0);
        EXPECT_EQ(second.recordCount(), 0);
        Transaction transaction(database);
        addKeyed(first, 1, 1);
        addKeyed(second, 1, 1);
        transaction.commit();
    }
    // A fresh Database on the same location sees both committed rows, so the commit reached the
    // store and not just the first connection.
    Database again(location());
    Table first(again, QStringLiteral("Keyed"));
    Table second(again, QStringLiteral("Other"));
    first.open();
    second.open();
    EXPECT_EQ(first.recordCount(), 1);
    EXPECT_EQ(second.recordCount(), 1);
}

// Files named "<table>.dat-mj…" hold NUL-terminated journal file names. A committed write removes
// such a file when none of the journals it names exists, or when it has been empty for a minute.
// An empty file that is still new is kept.
TEST_F(TableTest, AWriteRemovesSuperJournalsThatNoJournalNamesAnyMore)
{
    Database database(folder());
    database.createTable(keyedDef());
    // The journal of Other exists. Neither Keyed.dat-journal nor x.dat-journal is ever written, so
    // the first case names only missing journals.
    const QString liveJournal = folder() + QStringLiteral("Other.dat-journal");
    test::WriteFile(liveJournal, "journal");
    const QByteArray goneJournal = QFile::encodeName(folder() + QStringLiteral("Keyed.dat-journal"));
    struct Case {
        const char* name;
        QByteArray content;
        bool kept;
    } const cases[] = {
        {"Keyed.dat-mj0A1B2C3D",
            goneJournal + '\0' + QFile::encodeName(folder() + QStringLiteral("x.dat-journal")) + '\0', false},
        {"Keyed.dat-mj11111111", goneJournal + '\0' + QFile::encodeName(liveJournal) + '\0', true},
        {"Keyed.dat-mj22222222", QByteArray(), true}, // still being written: cannot tell
        {"Keyed.dat-mj33333333", QByteArray(), false}, // empty for a minute: cut off before its first write
    };
    for (const Case& c : cases)
        test::WriteFile(folder() + QString::fromLatin1(c.name), c.content);
    {
        QFile cutOff(folder() + QStringLiteral("Keyed.dat-mj33333333"));
        ASSERT_TRUE(cutOff.open(QIODevice::ReadWrite));
        // The modification time is set one minute back, which makes this empty file count as cut
        // off.
        ASSERT_TRUE(cutOff.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    Table table(database, QStringLiteral("Keyed"));
    table.open();
    {
        // The committed write into Keyed is what runs the cleanup that the loop below checks.
        Transaction transaction(database);
        addKeyed(table, 1, 1);
        transaction.commit();
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder() + QString::fromLatin1(c.name)), c.kept) << c.name;
}

// The holder's uncommitted row (1,1) keeps its lock while the waiter tries the same key and then a
// transaction, with a busy timeout of 100.
TEST_P(StoreTableTest, ALockHeldTooLongIsASharingViolation)
{
    Database holder(location());
    holder.createTable(keyedDef());
    Table held(holder, QStringLiteral("Keyed"));
    held.open();
    holder.startTransaction();
    addKeyed(held, 1, 1);

    Database waiter(location());
    waiter.setBusyTimeout(100);
    Table table(waiter, QStringLiteral("Keyed"));
    table.open();
    // The row the holder has written and not yet committed: a folder locks the whole file, a
    // server the key.
    table.append();
    table.setInteger(QStringLiteral("A"), 1);
    table.setInteger(QStringLiteral("B"), 1);
    try {
        table.post();
        FAIL() << "a write while another connection writes must time out";
    } catch (const EngineError& error) {
        // The failed post is reported as a SharingViolation for Keyed. Its message ends with the
        // place of the table: the file in the folder, or the server.
        EXPECT_EQ(error.code, EngineCode::SharingViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
        EXPECT_EQ(error.message,
            QStringLiteral("テーブル 'Keyed' は他のプログラムが使用中です") + placeOf(QStringLiteral("Keyed")));
    }
    // This drops the refused pending row before the transaction attempt below.
    table.cancel();
    // A transaction that cannot start belongs to no one table: the folder or the server is named.
    try {
        waiter.startTransaction();
        FAIL() << "a transaction while another connection writes must time out";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::SharingViolation);
        EXPECT_EQ(error.message,
            onServer()
                ? QStringLiteral("データベースサーバー '%1' のテーブルは他のプログラムが使用中です").arg(m_address)
                : QStringLiteral("フォルダ '%1' のテーブルは他のプログラムが使用中です").arg(folder()));
    }
    // Once the holder commits, its lock is gone. The waiter's append of (2,2) then succeeds, and
    // the count of 2 includes the holder's (1,1).
    holder.commit();
    // Once the lock is gone writes go through.
    addKeyed(table, 2, 2);
    EXPECT_EQ(table.recordCount(), 2);
}

} // namespace
} // namespace rivola
