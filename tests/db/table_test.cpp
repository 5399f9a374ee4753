/*
 * Tests of the table engine, where each table is one ".dat" file in a folder that a Database
 * opens. A Table reads and writes rows through append/edit, post and cancel, walks them in
 * primary-key order within an optional key range, and groups writes in transactions. The tests
 * also pin down the engine's error codes and messages, the range and byte-size checks on values,
 * and the clean-up of left-over journal and build files. Further tests cover waiting on tables
 * other connections lock or are still writing, and that closing the last table releases every
 * file.
 */
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "tests/support/testpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace rivola {
namespace {

// A keyed table with every column type and a table without a key, both small enough to read.
TableDef keyedDef()
{
    // A and B are the required columns and form the two-column primary key listed last; S is
    // limited to 10 bytes, and the other sizes are 0.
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

TableDef plainDef()
{
    // The empty key list gives a table with no primary key.
    return TableDef {QStringLiteral("Plain"),
        {
            {QStringLiteral("PORT"), FieldType::SmallInt, 0, false},
            {QStringLiteral("ADDRESS"), FieldType::String, 60, false},
        },
        {}};
}

class TableTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, removed with the fixture.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // A null text leaves S unset so it stays null; an empty but non-null text would be written.
    void addKeyed(Table& table, int a, int b, const QString& text = QString())
    {
        table.append();
        table.setInteger(QStringLiteral("A"), a);
        table.setInteger(QStringLiteral("B"), b);
        // QString() is null, so the default argument skips this call.
        if (!text.isNull())
            table.setString(QStringLiteral("S"), text);
        table.post();
    }

    // Every (A, B) of the rows the table walks over from its first row.
    static std::vector<std::pair<int, int>> walk(Table& table)
    {
        std::vector<std::pair<int, int>> keys;
        // first() is false on an empty table or range, so the loop then yields nothing; next() is
        // false after the last row, which leaves eof() true.
        for (bool more = table.first(); more; more = table.next())
            keys.emplace_back(table.asInteger(QStringLiteral("A")), table.asInteger(QStringLiteral("B")));
        return keys;
    }

    QTemporaryDir m_dir;
};

TEST_F(TableTest, CreatesOneDatFileNamedAfterTheTableAndReadsItsLayoutBack)
{
    Database database(folder());
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed")));
    database.createTable(keyedDef());
    EXPECT_TRUE(database.tableExists(QStringLiteral("Keyed")));
    // Hidden is included so that no hidden side file escapes the check that the table is exactly
    // one file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});

    Table table(database, QStringLiteral("Keyed"));
    table.open();
    EXPECT_EQ(table.fields(), keyedDef().fields);
    EXPECT_TRUE(table.hasPrimaryKey());
    table.close();

    // The Table is built before its table exists and only opened after createTable.
    Table plain(database, QStringLiteral("Plain"));
    database.createTable(plainDef());
    plain.open();
    EXPECT_EQ(plain.fields(), plainDef().fields);
    EXPECT_FALSE(plain.hasPrimaryKey());
}

TEST_F(TableTest, RowsComeInKeyOrderWithinTheRange)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // The rows are added out of key order, with a negative B, so the walk shows numeric ordering:
    // (2, -3) comes before (2, 0).
    for (const auto& [a, b] : std::vector<std::pair<int, int>> {{2, 5}, {1, 9}, {2, -3}, {1, 0}, {3, 1}, {2, 0}})
        addKeyed(table, a, b);

    using Keys = std::vector<std::pair<int, int>>;
    // The key order here is A first, then B.
    EXPECT_EQ(walk(table), (Keys {{1, 0}, {1, 9}, {2, -3}, {2, 0}, {2, 5}, {3, 1}}));
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recordCount(), 6);

    // A one-value range keeps the rows whose leading key column is 2; recordCount and last() then
    // work within that range only.
    table.setRange({2});
    EXPECT_EQ(walk(table), (Keys {{2, -3}, {2, 0}, {2, 5}}));
    EXPECT_EQ(table.recordCount(), 3);
    ASSERT_TRUE(table.last());
    EXPECT_EQ(table.asInteger(QStringLiteral("B")), 5);

    // A full key gives a range of at most one row, and a range with no rows gives an empty walk,
    // eof and a count of 0.
    table.setRange({2, 0});
    EXPECT_EQ(walk(table), (Keys {{2, 0}}));
    table.setRange({7});
    EXPECT_EQ(walk(table), Keys {});
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recordCount(), 0);

    table.cancelRange();
    // Without a range the count covers the whole table again.
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_F(TableTest, FindKeyMovesOnlyWhenTheKeyIsThere)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 1, 1, QStringLiteral("one"));
    addKeyed(table, 2, 7, QStringLiteral("two"));
    addKeyed(table, 2, 8, QStringLiteral("three"));

    ASSERT_TRUE(table.findKey({2, 8}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("three"));
    // A failed lookup leaves the current row where it was.
    EXPECT_FALSE(table.findKey({2, 9}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("three"));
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
        // Plain has no primary key, so any lookup throws an EngineError that names the table.
        plain.findKey({1});
        FAIL() << "a lookup on a table without a key must fail";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::NoIndex);
        EXPECT_EQ(error.table, QStringLiteral("Plain"));
    }
}

TEST_F(TableTest, ValuesRoundTripAndNullsReadAsZeroFalseAndEmpty)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    table.append();
    table.setInteger(QStringLiteral("A"), 1);
    // These are the smallest SmallInt and 32-bit integer values; -2147483647 - 1 keeps the literal
    // within int.
    table.setInteger(QStringLiteral("B"), -32768);
    table.setInteger(QStringLiteral("N"), -2147483647 - 1);
    table.setFloat(QStringLiteral("F"), 29.2);
    table.setBoolean(QStringLiteral("OK"), true);
    table.setDate(QStringLiteral("D"), 45000);
    table.setString(QStringLiteral("S"), QStringLiteral("0123"));
    table.post();
    addKeyed(table, 2, 0);
    // Closing and reopening makes the checks below read the values back through a fresh open.
    table.close();

    table.open();
    ASSERT_TRUE(table.findKey({1, -32768}));
    EXPECT_EQ(table.asInteger(QStringLiteral("N")), -2147483648LL);
    // The exact comparison shows that a Float keeps the double bit for bit.
    EXPECT_EQ(table.asFloat(QStringLiteral("F")), 29.2);
    EXPECT_TRUE(table.asBoolean(QStringLiteral("OK")));
    EXPECT_EQ(table.asDate(QStringLiteral("D")), 45000);
    // A text of digits stays a text with its leading zero.
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("0123"));

    ASSERT_TRUE(table.findKey({2, 0}));
    // addKeyed set only A and B on this row, so every other column is null.
    for (const char* name : {"N", "F", "OK", "D", "S"})
        EXPECT_TRUE(table.isNull(QString::fromLatin1(name))) << name;
    EXPECT_EQ(table.asInteger(QStringLiteral("N")), 0);
    EXPECT_EQ(table.asFloat(QStringLiteral("F")), 0.0);
    EXPECT_FALSE(table.asBoolean(QStringLiteral("OK")));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QString());
}

TEST_F(TableTest, TextsAreCutToTheColumnSizeInShiftJisBytes)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // S holds 10 bytes in Shift_JIS: kanji and kana take two bytes each, ASCII and half-width
    // katakana one.
    struct Case {
        const char8_t* text;
        const char8_t* stored; // S holds 10 bytes
    } const cases[] = {
        {u8"0123456789AB", u8"0123456789"},
        {u8"債務者の名前です", u8"債務者の名"}, // two bytes each
        {u8"ｱｲｳｴｵｶｷｸｹｺｻ", u8"ｱｲｳｴｵｶｷｸｹｺ"}, // half-width katakana: one byte each
        {u8"abc債務者の名", u8"abc債務者"}, // never half a character: 3 + 6, the next one would need 11
        {u8"債務者", u8"債務者"},
    };
    // Each case gets its own B, so findKey reads back that case's row.
    int b = 0;
    for (const Case& c : cases) {
        // The u8 literals are char8_t, so they are cast to the char pointer QString::fromUtf8
        // takes here.
        addKeyed(table, 1, b, QString::fromUtf8(reinterpret_cast<const char*>(c.text)));
        ASSERT_TRUE(table.findKey({1, b}));
        EXPECT_EQ(table.asString(QStringLiteral("S")), QString::fromUtf8(reinterpret_cast<const char*>(c.stored)))
            << reinterpret_cast<const char*>(c.text);
        ++b;
    }
}

TEST_F(TableTest, IntegersOutsideTheColumnRangeAreRefusedAndNothingIsStored)
{
    Database database(folder());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    Table table(database, QStringLiteral("Keyed"));
    Table plain(database, QStringLiteral("Plain"));
    table.open();
    plain.open();

    struct Case {
        Table* table;
        const char* field;
        qint64 value;
    } const refused[] = {
        {&table, "B", 32768},
        {&table, "B", -32769},
        {&table, "N", 2147483648LL},
        {&table, "D", -2147483649LL},
        {&plain, "PORT", 40000},
    };
    // A and B get valid values for Keyed, so only the field under test is out of range. post()
    // throws and cancel() drops the pending row before the next case. B and PORT are SmallInt
    // (±32768 is one past the limit), while N and D are 32-bit.
    for (const Case& c : refused) {
        c.table->append();
        if (c.table == &table) {
            table.setInteger(QStringLiteral("A"), 5);
            table.setInteger(QStringLiteral("B"), 5);
        }
        c.table->setInteger(QString::fromLatin1(c.field), c.value);
        EXPECT_THROW(c.table->post(), DataAccessError) << c.field << " " << c.value;
        c.table->cancel();
    }
    // None of the refused rows was stored.
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(plain.recordCount(), 0);

    // The limits themselves are stored.
    addKeyed(table, 32767, -32768);
    plain.append();
    plain.setInteger(QStringLiteral("PORT"), 32767);
    plain.post();
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(plain.recordCount(), 1);
}

TEST_F(TableTest, RequiredFieldsAndEditModeAreChecked)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // Only A is set, so post() finds the required B missing.
    table.append();
    table.setInteger(QStringLiteral("A"), 1);
    try {
        table.post();
        FAIL() << "a row without its required B must be refused";
    } catch (const DataAccessError& error) {
        EXPECT_EQ(error.message, QStringLiteral("テーブル 'Keyed' の項目 'B' には値が必要です"));
    }
    // cancel() drops the refused row; after that no row is being appended or edited, so both the
    // setter and post() throw.
    table.cancel();
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_THROW(table.setInteger(QStringLiteral("A"), 1), DataAccessError);
    EXPECT_THROW(table.post(), DataAccessError);
}

TEST_F(TableTest, EditPostAndDeleteChangeTheRightRows)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    for (int b = 0; b < 5; ++b)
        addKeyed(table, 1, b, QStringLiteral("r%1").arg(b));

    ASSERT_TRUE(table.findKey({1, 2}));
    // edit() changes the found row in place, so the count stays 5.
    table.edit();
    table.setString(QStringLiteral("S"), QStringLiteral("changed"));
    table.post();
    ASSERT_TRUE(table.findKey({1, 2}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("changed"));
    EXPECT_EQ(table.recordCount(), 5);

    // Changing the key onto another row's key is a key violation.
    table.edit();
    // B goes from 2 to 3, which collides with the stored row (1, 3).
    table.setInteger(QStringLiteral("B"), 3);
    try {
        table.post();
        FAIL() << "a duplicate key must be refused";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::KeyViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
    }
    table.cancel();
    // Appending the existing key (1, 4) is refused the same way, and each failed post is followed
    // by cancel().
    EXPECT_THROW(addKeyed(table, 1, 4), EngineError);
    table.cancel();

    // Deleting while walking: the walk goes on with the next row.
    table.setRange({1});
    ASSERT_TRUE(table.findKey({1, 1}));
    // Deleting moves to the next row in the range, so (1, 2) becomes current. The loop then
    // deletes through eof, leaving only (1, 0), which lay before the row found.
    table.deleteRecord();
    EXPECT_EQ(table.asInteger(QStringLiteral("B")), 2);
    while (!table.eof())
        table.deleteRecord();
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{1, 0}}));
}

TEST_F(TableTest, WritingDuringAWalkOfAnotherTableObjectKeepsTheWalkGoing)
{
    Database database(folder());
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

TEST_F(TableTest, AppendRowsStoresAllRowsOrNone)
{
    Database database(folder());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // The field numbers are looked up once; inside the callback the setters take them by index.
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
    // The first four characters take two bytes each (8 bytes), which leaves room for only "10" of
    // "100".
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
    // Each batch of 150 holds one bad row among rows keyed (2, row). The whole call throws and
    // none of its rows stays, so the count stays 150.
    for (const Case& c : refused) {
        EXPECT_ANY_THROW(table.appendRows(150, [&](std::int64_t row) {
            table.setInteger(a, row == c.badRow ? c.a : 2);
            table.setInteger(b, row == c.badRow ? c.b : row);
        })) << c.what;
        // cancelRange() makes the count cover the whole table.
        table.cancelRange();
        EXPECT_EQ(table.recordCount(), 150) << c.what;
    }

    // Inside a transaction of the caller, the caller's rollback takes the rows back too.
    {
        // appendRows joins the caller's transaction, which rolls back at the end of the scope
        // without commit: 155 rows inside it, 150 after.
        Transaction transaction(database);
        table.appendRows(5, [&](std::int64_t row) {
            table.setInteger(a, 3);
            table.setInteger(b, row);
        });
        EXPECT_EQ(table.recordCount(), 155);
    }
    EXPECT_EQ(table.recordCount(), 150);
}

TEST_F(TableTest, ATableWithoutKeyKeepsAppendOrderAndEditOfAnEmptyTableAppends)
{
    Database database(folder());
    database.createTable(plainDef());
    Table plain(database, QStringLiteral("Plain"));
    plain.open();
    // An empty table has no first row. edit() with no row to edit starts a new one, and post()
    // appends it.
    EXPECT_FALSE(plain.first());
    plain.edit();
    plain.setInteger(QStringLiteral("PORT"), 8080);
    plain.post();
    EXPECT_EQ(plain.recordCount(), 1);

    ASSERT_TRUE(plain.first());
    // With a row there, edit() changes it in place: the count stays 1 and PORT keeps 8080.
    plain.edit();
    plain.setString(QStringLiteral("ADDRESS"), QStringLiteral("proxy.example.com"));
    plain.post();
    EXPECT_EQ(plain.recordCount(), 1);
    ASSERT_TRUE(plain.first());
    EXPECT_EQ(plain.asInteger(QStringLiteral("PORT")), 8080);
    EXPECT_EQ(plain.asString(QStringLiteral("ADDRESS")), QStringLiteral("proxy.example.com"));
}

TEST_F(TableTest, ATransactionOverTwoTablesCommitsBothOrNeither)
{
    // This is the same layout stored under a second table name.
    TableDef other = keyedDef();
    other.name = QStringLiteral("Other");
    Database database(folder());
    database.createTable(keyedDef());
    database.createTable(other);
    {
        Table first(database, QStringLiteral("Keyed"));
        Table second(database, QStringLiteral("Other"));
        first.open();
        second.open();
        // The Tables are opened before the transaction starts, and both writes fall inside it.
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
    // A new Database on the same folder shows what reached the files.
    Database again(folder());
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
    // This journal exists on disk, while the journal named by goneJournal is never created.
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
        // The empty file is back-dated by 60 seconds; it is opened ReadWrite so its time can be
        // set.
        QFile cutOff(folder() + QStringLiteral("Keyed.dat-mj33333333"));
        ASSERT_TRUE(cutOff.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cutOff.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    Table table(database, QStringLiteral("Keyed"));
    table.open();
    {
        // The clean-up is expected once a committed write has gone through this folder.
        Transaction transaction(database);
        addKeyed(table, 1, 1);
        transaction.commit();
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder() + QString::fromLatin1(c.name)), c.kept) << c.name;
}

TEST_F(TableTest, ALockHeldTooLongIsASharingViolation)
{
    Database holder(folder());
    holder.createTable(keyedDef());
    Table held(holder, QStringLiteral("Keyed"));
    held.open();
    // The uncommitted transaction with a written row keeps the folder locked for other
    // connections.
    holder.startTransaction();
    addKeyed(held, 1, 1);

    Database waiter(folder());
    // The waiter gives up after 100 ms, so its post fails with a SharingViolation naming the table
    // and its file.
    waiter.setBusyTimeout(100);
    Table table(waiter, QStringLiteral("Keyed"));
    table.open();
    table.append();
    table.setInteger(QStringLiteral("A"), 2);
    table.setInteger(QStringLiteral("B"), 2);
    try {
        table.post();
        FAIL() << "a write while another connection writes must time out";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::SharingViolation);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
        EXPECT_EQ(error.message,
            QStringLiteral("テーブル 'Keyed' は他のプログラムが使用中です（ファイル '%1Keyed.dat'）").arg(folder()));
    }
    table.cancel();
    // A transaction that cannot start belongs to no one table: the folder is named.
    try {
        // Starting a transaction times out the same way, and the error names the folder.
        waiter.startTransaction();
        FAIL() << "a transaction while another connection writes must time out";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::SharingViolation);
        EXPECT_EQ(error.message, QStringLiteral("フォルダ '%1' のテーブルは他のプログラムが使用中です").arg(folder()));
    }
    // The commit releases the lock, so the same waiter's write then succeeds and the table holds 2
    // rows.
    holder.commit();
    // Once the lock is gone the same write goes through.
    addKeyed(table, 2, 2);
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(TableTest, AGarbageFileIsADamagedTableNamedInTheError)
{
    Database database(folder());
    QByteArray garbage;
    // These are 8192 bytes of a fixed non-zero pattern, unlike the empty or zero-filled files of
    // the later test that count as still being written.
    for (int i = 0; i < 8192; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 251));
    for (const QByteArray& content : {garbage, QByteArray("SQLite format 3")}) {
        QFile file(folder() + QStringLiteral("SinseiT32.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        Table table(database, QStringLiteral("SinseiT32"));
        try {
            table.open();
            // Both the open and the first read sit in the try, so either may be the call that
            // throws.
            table.recordCount();
            FAIL() << "a garbage table file must not open";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::DamagedTable);
            EXPECT_EQ(error.table, QStringLiteral("SinseiT32"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'SinseiT32' が破損しています（ファイル '%1SinseiT32.dat' "
                               "はテーブルファイルとして読めません）")
                    .arg(folder()));
        }
        // A table that fails this way is not left open.
        EXPECT_FALSE(table.isOpen());
    }
}

TEST_F(TableTest, AMissingFolderOrTableFileIsFileNotFound)
{
    // The folder does not exist, so opening and creating both give FileNotFound, and creation does
    // not make the folder (checked below).
    Database missing(folder() + QStringLiteral("gone/RivolaDB"));
    Table table(missing, QStringLiteral("Keyed"));
    try {
        table.open();
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
    }
    try {
        missing.createTable(keyedDef());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("gone")));

    Database present(folder());
    Table absent(present, QStringLiteral("Keyed"));
    try {
        absent.open();
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
    // Opening never makes the file.
    EXPECT_FALSE(present.tableExists(QStringLiteral("Keyed")));
}

TEST_F(TableTest, LeftOverIndexOrBlobFilesMakeCreationFailWithTableExists)
{
    Database database(folder());
    // A stray ".idx" or ".blb" of the same name blocks creation with TableExists, and the message
    // names that file. It is removed before the next extension so each case stands alone.
    for (const char* extension : {".idx", ".blb"}) {
        const QString leftOver = folder() + QStringLiteral("CSConM") + QString::fromLatin1(extension);
        QFile file(leftOver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        TableDef definition = keyedDef();
        definition.name = QStringLiteral("CSConM");
        try {
            database.createTable(definition);
            FAIL() << extension;
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::TableExists);
            EXPECT_EQ(error.table, QStringLiteral("CSConM"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'CSConM' を作成できません（以前のファイル '%1' が残っています）")
                    .arg(leftOver));
        }
        EXPECT_FALSE(database.tableExists(QStringLiteral("CSConM")));
        QFile::remove(leftOver);
    }
}

TEST_F(TableTest, DeleteTableRemovesEveryFileOfTheTable)
{
    Database database(folder());
    database.createTable(keyedDef());
    for (const char* extension : {".idx", ".blb"}) {
        // These side files show that deleteTable removes them along with the ".dat" file; a second
        // delete finds nothing and gives FileNotFound.
        QFile file(folder() + QStringLiteral("Keyed") + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    database.deleteTable(QStringLiteral("Keyed"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    try {
        database.deleteTable(QStringLiteral("Keyed"));
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
}

TEST_F(TableTest, ATableAnotherProcessIsStillWritingIsWaitedForAndNeverReadAsDamaged)
{
    Database database(folder());
    // After 300 ms of waiting on a file that is empty or holds only zeros, open() gives a
    // SharingViolation and leaves the file untouched.
    database.setBusyTimeout(300);
    const QString file = folder() + QStringLiteral("Keyed.dat");
    // Empty, or no more of it written than zeros where the header goes.
    for (const QByteArray& content : {QByteArray(), QByteArray(64, '\0'), QByteArray(4096, '\0')}) {
        test::WriteFile(file, content);
        Table table(database, QStringLiteral("Keyed"));
        try {
            table.open();
            FAIL() << "a table still being written must not open";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::SharingViolation);
            EXPECT_EQ(error.table, QStringLiteral("Keyed"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'Keyed' は他のプログラムが作成中です（ファイル '%1'）").arg(file));
        }
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), content) << "the file is left as it is";
    }

    // Once the other process has put the whole table there, the wait ends with it open.
    test::WriteFile(file, QByteArray());
    // A complete table is built in a subfolder for the thread to move into place.
    Database other(folder() + QStringLiteral("other/"));
    ASSERT_TRUE(QDir().mkpath(other.folder()));
    other.createTable(keyedDef());
    database.setBusyTimeout(10000);
    // After 200 ms the thread replaces the empty file with the finished table, while open() waits
    // for up to 10 s.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QFile::remove(file);
        QFile::rename(other.tableFile(QStringLiteral("Keyed"), QStringLiteral(".dat")), file);
    });
    Table table(database, QStringLiteral("Keyed"));
    EXPECT_NO_THROW(table.open());
    // The thread is joined before the layout is checked.
    writer.join();
    EXPECT_EQ(table.fields(), keyedDef().fields);
}

TEST_F(TableTest, ANewTableFileNeverReplacesATableAnotherProcessPutThereFirst)
{
    Database database(folder());
    // The build's file has a temporary name, so "Keyed" does not exist yet.
    NewTableFile mine(database, keyedDef());
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed"))) << "the new file is not yet a table";
    {
        // Meanwhile another process makes the table and stores a row in it.
        Database other(folder());
        // createTable returns true when it makes the table.
        EXPECT_TRUE(other.createTable(keyedDef()));
        Table table(other, QStringLiteral("Keyed"));
        table.open();
        addKeyed(table, 1, 1, QStringLiteral("theirs"));
    }
    // putInPlace() refuses to replace the table already there and leaves no temporary file behind.
    EXPECT_FALSE(mine.putInPlace());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    ASSERT_TRUE(table.findKey({1, 1}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("theirs"));
    table.close();
    // Asked again, creation finds the table there and keeps it.
    EXPECT_FALSE(database.createTable(keyedDef()));
    table.open();
    EXPECT_EQ(table.recordCount(), 1);
}

TEST_F(TableTest, ANewTableFileIsFilledUnderItsTemporaryNameAndPutInPlaceWhole)
{
    Database database(folder());
    NewTableFile built(database, keyedDef());
    {
        // The temporary name opens as a table of its own, so the rows land in the build's file.
        Table filling(database, built.temporaryName());
        filling.open();
        for (int b = 0; b < 3; ++b)
            addKeyed(filling, 1, b);
    }
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed")));
    // Putting it in place moves the filled file to "Keyed.dat", rows and all.
    EXPECT_TRUE(built.putInPlace());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});
}

TEST_F(TableTest, OnlyTheBuildsOfEndedProcessesAreRemovedAsLeftOvers)
{
    Database database(folder());
    database.createTable(plainDef());
    NewTableFile running(database, keyedDef());
    // This is the file of the build still running in this process, which must survive.
    const QString runningFile = database.tableFile(running.temporaryName(), QStringLiteral(".dat"));
    // What a process that ended during a build leaves: its unclaimed file and journal.
    const QString leftOver = folder() + QStringLiteral(".Keyed~0123abcd.dat");
    test::WriteFile(leftOver, QByteArray(4096, 'x'));
    test::WriteFile(leftOver + QStringLiteral("-journal"), QByteArray(512, 'j'));
    test::WriteFile(folder() + QStringLiteral(".Keyed~89abcdef.dat-journal"), QByteArray(512, 'j'));

    // Both left-over files and the lone journal go; the running build's file and Plain.dat stay.
    database.removeLeftOverBuilds();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QFileInfo(runningFile).fileName(), QStringLiteral("Plain.dat")}));
    // The running build still puts its table in place afterwards.
    EXPECT_TRUE(running.putInPlace());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QStringLiteral("Keyed.dat"), QStringLiteral("Plain.dat")}));
}

TEST_F(TableTest, ErrorTextsNameTheTableTheFileAndTheField)
{
    Database database(folder());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    const QString keyedFile = folder() + QStringLiteral("Keyed.dat");
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 1, 1);
    Table plain(database, QStringLiteral("Plain"));
    plain.open();

    // engineText turns an EngineError into "code message" and returns "no error" when nothing is
    // thrown.
    const auto engineText = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return QString::number(error.code) + QLatin1Char(' ') + error.message;
        }
        return QStringLiteral("no error");
    };
    // dataText cancels the table either way, so every case starts with no pending row.
    const auto dataText = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const DataAccessError& error) {
            table.cancel();
            return error.message;
        }
        table.cancel();
        return QStringLiteral("no error");
    };

    EXPECT_EQ(engineText([&] { addKeyed(table, 1, 1); }),
        QStringLiteral("9729 テーブル 'Keyed' に同じキーの行が既にあります（ファイル '%1'）").arg(keyedFile));
    // The failed post of the duplicate leaves a pending row, which is cancelled here.
    table.cancel();
    EXPECT_EQ(engineText([&] { plain.findKey({1}); }),
        QStringLiteral("10261 テーブル 'Plain' には主索引がないため、1 項目での検索ができません"));
    EXPECT_EQ(engineText([&] {
        // Keyed's key has two columns, so a range of three values is refused.
        table.setRange({1, 2, 3});
    }),
        QStringLiteral("10261 テーブル 'Keyed' の主索引は 2 項目のため、3 項目での範囲指定ができません"));
    Database absent(folder() + QStringLiteral("gone/"));
    Table missing(absent, QStringLiteral("Keyed"));
    EXPECT_EQ(engineText([&] { missing.open(); }),
        QStringLiteral("11010 テーブル 'Keyed' のフォルダ '%1gone/' がありません").arg(folder()));
    Table noFile(database, QStringLiteral("SinseiT13"));
    EXPECT_EQ(engineText([&] { noFile.open(); }),
        QStringLiteral("11010 テーブル 'SinseiT13' のファイル '%1SinseiT13.dat' がありません").arg(folder()));

    EXPECT_EQ(dataText([&] {
        table.append();
        table.setInteger(QStringLiteral("A"), 40000);
        table.setInteger(QStringLiteral("B"), 1);
        table.post();
    }),
        QStringLiteral("テーブル 'Keyed' の項目 'A' に 40000 は入りません。入る範囲は -32768 ～ 32767 です"));
    EXPECT_EQ(dataText([&] {
        table.append();
        table.setInteger(QStringLiteral("A"), 1);
        // A text that is not a number is refused in an integer column when the row is posted.
        table.setString(QStringLiteral("B"), QStringLiteral("二"));
        table.post();
    }),
        QStringLiteral("テーブル 'Keyed' の項目 'B' に '二' は整数として入りません"));
    EXPECT_EQ(dataText([&] {
        table.append();
        table.setInteger(QStringLiteral("A"), 1);
        table.setInteger(QStringLiteral("B"), 2);
        table.setString(QStringLiteral("F"), QStringLiteral("abc"));
        table.post();
    }),
        QStringLiteral("テーブル 'Keyed' の項目 'F' に 'abc' は数値として入りません"));
    // An unknown field name is refused even on a read.
    EXPECT_EQ(dataText([&] { table.asInteger(QStringLiteral("NONE")); }),
        QStringLiteral("テーブル 'Keyed' に項目 'NONE' がありません"));
    // With no append or edit pending, a setter is refused.
    EXPECT_EQ(dataText([&] { table.setInteger(QStringLiteral("N"), 1); }),
        QStringLiteral("テーブル 'Keyed' は編集中でも追加中でもありません"));
}

// The files this process holds open in the folder, as the system lists them.
QStringList openFilesIn(const QString& folder)
{
    QStringList open;
    // /proc/self/fd lists this process's open descriptors as symbolic links to the files they
    // refer to.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFileInfo(descriptors.filePath(entry)).symLinkTarget();
        // The links point to resolved paths, so the folder is canonicalised before the prefix
        // test, in case it is reached through a symbolic link.
        if (target.startsWith(QDir(folder).canonicalPath()))
            open << QFileInfo(target).fileName();
    }
    return open;
}

TEST_F(TableTest, NoFileStaysOpenAfterTheLastTableCloses)
{
    // Without /proc, the open files cannot be listed, so the test is skipped.
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        GTEST_SKIP() << "no /proc on this system";
    Database database(folder());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    // Creating the tables leaves no file open.
    EXPECT_EQ(openFilesIn(folder()), QStringList());
    {
        Table table(database, QStringLiteral("Keyed"));
        Table plain(database, QStringLiteral("Plain"));
        table.open();
        plain.open();
        addKeyed(table, 1, 1);
        table.first();
        EXPECT_FALSE(openFilesIn(folder()).isEmpty());
        table.close();
        // Closing one table keeps files open while Plain is open; once both Tables go out of
        // scope, nothing stays open.
        EXPECT_FALSE(openFilesIn(folder()).isEmpty()) << "Plain is still open";
    }
    EXPECT_EQ(openFilesIn(folder()), QStringList());
}

} // namespace
} // namespace rivola
