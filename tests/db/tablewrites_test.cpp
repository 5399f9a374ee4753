// Writing rows: edit, post and delete, the batch append, transactions over two tables and the
// locks of other processes.
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace rivola {
namespace {

TEST_P(StoreTableTest, EditPostAndDeleteChangeTheRightRows)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    for (int b = 0; b < 5; ++b)
        addKeyed(table, 1, b, QStringLiteral("r%1").arg(b));

    ASSERT_TRUE(table.findKey({1, 2}));
    table.edit();
    table.setString(QStringLiteral("S"), QStringLiteral("changed"));
    table.post();
    ASSERT_TRUE(table.findKey({1, 2}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("changed"));
    EXPECT_EQ(table.recordCount(), 5);

    // Changing the key onto another row's key is a key violation.
    table.edit();
    table.setInteger(QStringLiteral("B"), 3);
    try {
        table.post();
        FAIL() << "a duplicate key must be refused";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::KeyViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
    }
    table.cancel();
    EXPECT_THROW(addKeyed(table, 1, 4), EngineError);
    table.cancel();

    // Deleting while walking: the walk goes on with the next row.
    table.setRange({1});
    ASSERT_TRUE(table.findKey({1, 1}));
    table.deleteRecord();
    EXPECT_EQ(table.asInteger(QStringLiteral("B")), 2);
    while (!table.eof())
        table.deleteRecord();
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{1, 0}}));
}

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
    EXPECT_EQ(copied, 4);
    writer.setRange({2});
    EXPECT_EQ(writer.recordCount(), 4);
}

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
    EXPECT_EQ(table.asInteger(b), 149);
    ASSERT_TRUE(table.findKey({1, 100}));
    EXPECT_EQ(table.asString(s), QStringLiteral("行番号：10")); // cut to 10 bytes like any posted text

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
            table.setInteger(a, row == c.badRow ? c.a : 2);
            table.setInteger(b, row == c.badRow ? c.b : row);
        })) << c.what;
        table.cancelRange();
        EXPECT_EQ(table.recordCount(), 150) << c.what;
    }

    // Inside a transaction of the caller, the caller's rollback takes the rows back too.
    {
        Transaction transaction(database);
        table.appendRows(5, [&](std::int64_t row) {
            table.setInteger(a, 3);
            table.setInteger(b, row);
        });
        EXPECT_EQ(table.recordCount(), 155);
    }
    EXPECT_EQ(table.recordCount(), 150);
}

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
        EXPECT_EQ(first.recordCount(), 0);
        EXPECT_EQ(second.recordCount(), 0);
        Transaction transaction(database);
        addKeyed(first, 1, 1);
        addKeyed(second, 1, 1);
        transaction.commit();
    }
    Database again(location());
    Table first(again, QStringLiteral("Keyed"));
    Table second(again, QStringLiteral("Other"));
    first.open();
    second.open();
    EXPECT_EQ(first.recordCount(), 1);
    EXPECT_EQ(second.recordCount(), 1);
}

TEST_F(TableTest, AWriteRemovesSuperJournalsThatNoJournalNamesAnyMore)
{
    Database database(folder());
    database.createTable(keyedDef());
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
        ASSERT_TRUE(cutOff.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    Table table(database, QStringLiteral("Keyed"));
    table.open();
    {
        Transaction transaction(database);
        addKeyed(table, 1, 1);
        transaction.commit();
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder() + QString::fromLatin1(c.name)), c.kept) << c.name;
}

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
        EXPECT_EQ(error.code, EngineCode::SharingViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
        EXPECT_EQ(error.message,
            QStringLiteral("テーブル 'Keyed' は他のプログラムが使用中です") + placeOf(QStringLiteral("Keyed")));
    }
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
    holder.commit();
    // Once the lock is gone writes go through.
    addKeyed(table, 2, 2);
    EXPECT_EQ(table.recordCount(), 2);
}

} // namespace
} // namespace rivola
