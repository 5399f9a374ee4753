// Field values: what is stored and read back, texts cut, integer ranges, required fields, and
// the texts of the errors.
#include "tests/db/tabletestfixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace rivola {
namespace {

// The first row sets every field, with B and N at the lowest 16-bit and 32-bit values. The second
// row, added by addKeyed with only its key, is expected to leave N, F, OK, D and S null.
TEST_P(StoreTableTest, ValuesRoundTripAndNullsReadAsZeroFalseAndEmpty)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    table.append();
    table.setInteger(QStringLiteral("A"), 1);
    table.setInteger(QStringLiteral("B"), -32768);
    // Written as -2147483647 - 1 so the expression stays an int; a negated 2147483648 literal
    // would have a wider type.
    table.setInteger(QStringLiteral("N"), -2147483647 - 1);
    table.setFloat(QStringLiteral("F"), 29.2);
    table.setBoolean(QStringLiteral("OK"), true);
    table.setDate(QStringLiteral("D"), 45000);
    table.setString(QStringLiteral("S"), QStringLiteral("0123"));
    table.post();
    addKeyed(table, 2, 0);
    // Closing and reopening puts the reads below after a fresh open, not straight after the post.
    table.close();

    table.open();
    ASSERT_TRUE(table.findKey({1, -32768}));
    EXPECT_EQ(table.asInteger(QStringLiteral("N")), -2147483648LL);
    // Exact equality on a double: the stored float must come back unchanged, not just close.
    EXPECT_EQ(table.asFloat(QStringLiteral("F")), 29.2);
    EXPECT_TRUE(table.asBoolean(QStringLiteral("OK")));
    EXPECT_EQ(table.asDate(QStringLiteral("D")), 45000);
    // A text of digits stays a text with its leading zero.
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("0123"));

    // Null fields are expected to read as 0, 0.0, false and an empty QString; asDate is not
    // checked here.
    ASSERT_TRUE(table.findKey({2, 0}));
    for (const char* name : {"N", "F", "OK", "D", "S"})
        EXPECT_TRUE(table.isNull(QString::fromLatin1(name))) << name;
    EXPECT_EQ(table.asInteger(QStringLiteral("N")), 0);
    EXPECT_EQ(table.asFloat(QStringLiteral("F")), 0.0);
    EXPECT_FALSE(table.asBoolean(QStringLiteral("OK")));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QString());
}

// S holds 10 bytes, and a longer text keeps the longest run of whole characters that fits in 10
// Shift_JIS bytes. For example, 債務者の名前です is 8 two-byte characters (16 bytes), so 5 of them (10
// bytes) are kept.
TEST_P(StoreTableTest, TextsAreCutToTheColumnSizeInShiftJisBytes)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    // The char8_t literals are reinterpreted as char because QString::fromUtf8 takes char data.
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
    // b is both the loop counter and the second key column, so findKey({1, b}) reaches only the
    // row of the current case.
    int b = 0;
    for (const Case& c : cases) {
        addKeyed(table, 1, b, QString::fromUtf8(reinterpret_cast<const char*>(c.text)));
        ASSERT_TRUE(table.findKey({1, b}));
        EXPECT_EQ(table.asString(QStringLiteral("S")), QString::fromUtf8(reinterpret_cast<const char*>(c.stored)))
            << reinterpret_cast<const char*>(c.text);
        ++b;
    }
}

// Each value lies one past a column's limit. B is 16-bit, N 32-bit, D is tested below the 32-bit
// minimum, and PORT on Plain goes past 32767. setInteger accepts the value and post throws
// DataAccessError.
TEST_P(StoreTableTest, IntegersOutsideTheColumnRangeAreRefusedAndNothingIsStored)
{
    Database database(location());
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
    for (const Case& c : refused) {
        // Keyed rows get A and B first, so the refusal comes from the field under test and not
        // from the required-field check. For the B cases, the later setInteger overwrites the
        // valid 5.
        c.table->append();
        if (c.table == &table) {
            table.setInteger(QStringLiteral("A"), 5);
            table.setInteger(QStringLiteral("B"), 5);
        }
        c.table->setInteger(QString::fromLatin1(c.field), c.value);
        EXPECT_THROW(c.table->post(), DataAccessError) << c.field << " " << c.value;
        // cancel drops the refused row so the next case starts from a fresh append; the counts
        // below show that none was stored.
        c.table->cancel();
    }
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(plain.recordCount(), 0);

    // The limits themselves are stored.
    addKeyed(table, 32767, -32768);
    // 32767 is the top of PORT's range, the same as the top of B's range.
    plain.append();
    plain.setInteger(QStringLiteral("PORT"), 32767);
    plain.post();
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(plain.recordCount(), 1);
}

// B is required: a post with only A set is refused with a message naming the table and the field.
// After cancel the table is neither editing nor appending, so setInteger and post both throw.
TEST_P(StoreTableTest, RequiredFieldsAndEditModeAreChecked)
{
    Database database(location());
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    table.append();
    table.setInteger(QStringLiteral("A"), 1);
    try {
        table.post();
        FAIL() << "a row without its required B must be refused";
    } catch (const DataAccessError& error) {
        EXPECT_EQ(error.message, QStringLiteral("テーブル 'Keyed' の項目 'B' には値が必要です"));
    }
    table.cancel();
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_THROW(table.setInteger(QStringLiteral("A"), 1), DataAccessError);
    EXPECT_THROW(table.post(), DataAccessError);
}

TEST_P(StoreTableTest, ErrorTextsNameTheTableItsPlaceAndTheField)
{
    Database database(location());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 1, 1);
    Table plain(database, QStringLiteral("Plain"));
    plain.open();

    // Returns the code and message of an EngineError, or "no error" if nothing was thrown, so a
    // missing throw shows as a text mismatch instead of a test failure.
    const auto engineText = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return QString::number(error.code) + QLatin1Char(' ') + error.message;
        }
        return QStringLiteral("no error");
    };
    // Like engineText but for DataAccessError; it cancels in both paths, so no case leaves the
    // table appending for the next one.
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

    // The key (1, 1) is already stored above, so this second add hits the duplicate-key error, and
    // the expected text ends with placeOf for the table.
    EXPECT_EQ(engineText([&] { addKeyed(table, 1, 1); }),
        QStringLiteral("9729 テーブル 'Keyed' に同じキーの行が既にあります") + placeOf(QStringLiteral("Keyed")));
    // The failed addKeyed left an append open; engineText does not cancel it.
    table.cancel();
    EXPECT_EQ(engineText([&] { plain.findKey({1}); }),
        QStringLiteral("10261 テーブル 'Plain' には主索引がないため、1 項目での検索ができません"));
    // Three range values against a two-column key.
    EXPECT_EQ(engineText([&] {
        table.setRange({1, 2, 3});
    }),
        QStringLiteral("10261 テーブル 'Keyed' の主索引は 2 項目のため、3 項目での範囲指定ができません"));
    // A folder that is not there, or a server that nothing answers for (a socket folder without
    // a server).
    const QString gone = onServer() ? QStringLiteral("postgresql:///rivola?host=%1gone").arg(folder())
                                    : folder() + QStringLiteral("gone/");
    // Constructing the Database does not fail on the missing location; the open below does.
    Database absent(gone);
    Table missing(absent, QStringLiteral("Keyed"));
    EXPECT_EQ(engineText([&] { missing.open(); }),
        onServer() ? QStringLiteral("11010 データベースサーバー '%1' に接続できません（テーブル 'Keyed'）").arg(gone)
                   : QStringLiteral("11010 テーブル 'Keyed' のフォルダ '%1' がありません").arg(gone));
    // SinseiT13 was never created. The message names its missing .dat file in the folder, or the
    // server at m_address.
    Table noFile(database, QStringLiteral("SinseiT13"));
    EXPECT_EQ(engineText([&] { noFile.open(); }),
        onServer()
            ? QStringLiteral("11010 テーブル 'SinseiT13' がデータベースサーバー '%1' にありません").arg(m_address)
            : QStringLiteral("11010 テーブル 'SinseiT13' のファイル '%1SinseiT13.dat' がありません").arg(folder()));

    // 40000 is above A's 16-bit range; the message gives the range -32768 to 32767.
    EXPECT_EQ(dataText([&] {
        table.append();
        table.setInteger(QStringLiteral("A"), 40000);
        table.setInteger(QStringLiteral("B"), 1);
        table.post();
    }),
        QStringLiteral("テーブル 'Keyed' の項目 'A' に 40000 は入りません。入る範囲は -32768 ～ 32767 です"));
    // A text that does not read as an integer, put into the integer field B.
    EXPECT_EQ(dataText([&] {
        table.append();
        table.setInteger(QStringLiteral("A"), 1);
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
    // dataText's cancel after the previous case left the table browsing, so a set is refused.
    EXPECT_EQ(dataText([&] { table.setInteger(QStringLiteral("N"), 1); }),
        QStringLiteral("テーブル 'Keyed' は編集中でも追加中でもありません"));
}

} // namespace
} // namespace rivola
