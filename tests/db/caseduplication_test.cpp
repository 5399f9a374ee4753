/*
 * Checks DuplicateCase on two kinds of store, a folder of table files and a fresh database on the
 * tests' server, by running every test once for each. The fixture's helpers write a case row with
 * every column set, together with history rows, through CaseTables. They read these back as RawRow
 * values or as name=value texts. On either store they can also add a trigger that makes one insert
 * fail. The tests cover the new number, which is the highest case number plus one, and the copied
 * columns and rows. They also cover the name suffix and its cutting to the column width, and cases
 * with no rows or no case row. Finally, they check that an engine error or a number taken
 * meanwhile leaves nothing of the copy.
 */
#include "db/caseduplication.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace rivola {
namespace {

// One stored history row as the table holds it.
struct RawRow {
    int seqno, date, kariire, hensai;
    double riritsu;
    // The defaulted comparison compares all five fields, so the copied rows must match in every
    // column.
    friend bool operator==(const RawRow&, const RawRow&) = default;
};

// Lets GoogleTest print a RawRow in failure messages instead of raw bytes.
void PrintTo(const RawRow& row, std::ostream* out)
{
    *out << "{" << row.seqno << ", " << row.date << ", " << row.kariire << ", " << row.hensai << ", " << row.riritsu
         << "}";
}

// Runs once on a temporary folder and once on a new database of the tests' own server.
class CaseDuplicationTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        if (GetParam() == Store::Server) {
            QString why;
            // Creates a database that no other test uses. An empty address means failure, and the
            // reason is printed.
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
        // Each test starts with the tables present but empty.
        EnsureTables(location());
    }
    // The database the test works on: the folder, or the server's address.
    QString location() const { return GetParam() == Store::Server ? m_address : m_dir.path() + QLatin1Char('/'); }

    // A case row with every column set (also the two balances the program itself always stores as
    // 0), and rows with gaps in their SEQNO, so a copy that renumbers or drops a column shows.
    void storeCase(int seq, const QString& creditor, const QString& debtor, const std::vector<RawRow>& rows)
    {
        CaseTables tables(location());
        // The case row is written in one transaction. The rows follow through a separate
        // CaseTables after it is committed.
        Transaction transaction(tables.database);
        Table& cases = tables.cases;
        cases.append();
        cases.setInteger(QStringLiteral("CODE"), CaseCode);
        cases.setInteger(QStringLiteral("SEQ"), seq);
        cases.setString(QStringLiteral("GYOSYA_NAME"), creditor);
        cases.setString(QStringLiteral("NAME"), debtor);
        cases.setString(QStringLiteral("BIKO"), QStringLiteral("備考 %1").arg(seq));
        // Values are derived from seq so that the rows of different cases differ.
        cases.setDate(QStringLiteral("START_DAY"), 38000 + seq);
        cases.setInteger(QStringLiteral("KEISAN_KIND"), 4);
        cases.setFloat(QStringLiteral("RIRITSU"), 29.2);
        cases.setFloat(QStringLiteral("KABARAI_RIRITSU"), 5.5);
        cases.setInteger(QStringLiteral("START_KARI"), 120000 + seq);
        cases.setInteger(QStringLiteral("NOW_ZAN"), 777);
        cases.setInteger(QStringLiteral("HIKINAOSIGO_ZAN"), -888);
        cases.setBoolean(QStringLiteral("SYONITI_UMU"), false);
        cases.setInteger(QStringLiteral("HIKI_RIRITU"), 300000);
        cases.setInteger(QStringLiteral("SEISAN_KIND"), 1);
        cases.setInteger(QStringLiteral("CHECKBOX"), 1);
        cases.post();
        transaction.commit();
        storeRows(seq, rows);
    }

    void storeRows(int seq, const std::vector<RawRow>& rows)
    {
        CaseTables tables(location());
        for (const RawRow& row : rows) {
            tables.rows.append();
            tables.rows.setInteger(QStringLiteral("CODE"), CaseCode);
            tables.rows.setInteger(QStringLiteral("SEQ"), seq);
            tables.rows.setInteger(QStringLiteral("SEQNO"), row.seqno);
            tables.rows.setDate(QStringLiteral("DATE"), row.date);
            tables.rows.setInteger(QStringLiteral("KARIIRE"), row.kariire);
            tables.rows.setInteger(QStringLiteral("HENSAI"), row.hensai);
            tables.rows.setFloat(QStringLiteral("RIRITSU"), row.riritsu);
            tables.rows.post();
        }
    }

    // SEQNO runs 1, 4, 7, … so that renumbering would show. Even i carries only a loan, and odd i
    // carries only a repayment. For example, i = 1 gives {4, 39030, 0, 10001, 19.0}.
    static std::vector<RawRow> someRows(int count)
    {
        std::vector<RawRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({i * 3 + 1, 39000 + i * 30, i % 2 ? 0 : 50000 + i, i % 2 ? 10000 + i : 0, 18.0 + i % 3});
        return rows;
    }

    std::vector<RawRow> rowsOf(int seq) const
    {
        CaseTables tables(location());
        std::vector<RawRow> rows;
        // Limits the rows to those keyed by this case; first() and next() then walk them in key
        // order.
        tables.rows.setRange({CaseCode, seq});
        for (bool more = tables.rows.first(); more; more = tables.rows.next()) {
            rows.push_back({static_cast<int>(tables.rows.asInteger(QStringLiteral("SEQNO"))),
                tables.rows.asDate(QStringLiteral("DATE")),
                static_cast<int>(tables.rows.asInteger(QStringLiteral("KARIIRE"))),
                static_cast<int>(tables.rows.asInteger(QStringLiteral("HENSAI"))),
                tables.rows.asFloat(QStringLiteral("RIRITSU"))});
        }
        return rows;
    }

    // Every column of a case row but its number, as texts.
    QStringList caseRowOf(int seq) const
    {
        CaseTables tables(location());
        if (!tables.cases.findKey({CaseCode, seq}))
            return {};
        QStringList values;
        // Dates, booleans and integers all fall into the integer branch. SEQ is skipped so that
        // the source and the copy can be compared as wholes.
        for (const FieldDef& field : tables.cases.fields()) {
            if (field.name == QLatin1String("SEQ"))
                continue;
            values << field.name + QLatin1Char('=')
                    + (field.type == FieldType::String       ? tables.cases.asString(field.name)
                            : field.type == FieldType::Float ? QString::number(tables.cases.asFloat(field.name))
                                                             : QString::number(tables.cases.asInteger(field.name)));
        }
        return values;
    }

    // Makes the store refuse one history row of a case, behind the table layer's back.
    void refuseHistoryRow(int seq, int seqno)
    {
        if (GetParam() == Store::Server) {
            // On the server, a plpgsql trigger raises an exception for the one matching SEQ and
            // SEQNO. An empty result from RunAsSuperuser counts as success.
            ASSERT_EQ(test::RunAsSuperuser(m_address,
                          QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                                         "CREATE TRIGGER refuse BEFORE INSERT ON \"SinseiT32\" FOR EACH ROW "
                                         "WHEN (NEW.\"SEQ\" = %1 AND NEW.\"SEQNO\" = %2) EXECUTE FUNCTION refuse()")
                              .arg(seq)
                              .arg(seqno)),
                QString());
            return;
        }
        sqlite3* db = nullptr;
        // The folder store keeps the history rows in this file. It is opened with SQLite directly,
        // so the table layer does not know about the trigger.
        ASSERT_EQ(sqlite3_open((location() + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
        const QString sql = QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON records WHEN new.SEQ = %1 AND "
                                           "new.SEQNO = %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(seq)
                                .arg(seqno);
        char* message = nullptr;
        // SQLite allocates any error message. It is copied before sqlite3_free so the assertion
        // can still print it.
        const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << text;
    }

    QTemporaryDir m_dir;
    QString m_address;
};

// StoreName gives each instance a readable name in the test list.
INSTANTIATE_TEST_SUITE_P(Stores, CaseDuplicationTest, ::testing::Values(Store::Folder, Store::Server), StoreName);

TEST_P(CaseDuplicationTest, TheCopyTakesTheHighestNumberPlusOneWithAllColumnsAndRows)
{
    storeCase(2, QStringLiteral("サンプル信販"), QStringLiteral("山田太郎"), someRows(25));
    storeCase(7, QStringLiteral("テスト金融"), QStringLiteral("佐藤花子"), someRows(3));
    const QStringList source = caseRowOf(2);

    // The lower number is duplicated while a higher one exists: numbers are never reused.
    EXPECT_EQ(DuplicateCase(location(), 2), 8);

    QStringList expected = source;
    // Only the creditor and debtor columns gain the suffix. Every other column, NOW_ZAN included,
    // is expected as it was in the source.
    expected.replaceInStrings(QStringLiteral("=サンプル信販"), QStringLiteral("=サンプル信販(コピー)"));
    expected.replaceInStrings(QStringLiteral("=山田太郎"), QStringLiteral("=山田太郎(コピー)"));
    EXPECT_EQ(caseRowOf(8), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("NOW_ZAN=777")));
    EXPECT_EQ(rowsOf(8), someRows(25));
    // The source is untouched.
    EXPECT_EQ(caseRowOf(2), source);
    EXPECT_EQ(rowsOf(2), someRows(25));
}

TEST_P(CaseDuplicationTest, ACopyOfACopyAddsTheSuffixAgainAndACaseWithoutRowsStaysWithout)
{
    // An empty debtor name becomes the suffix alone. Copying the copy appends the suffix a second
    // time.
    storeCase(0, QStringLiteral("サンプル信販"), QString(), {});
    ASSERT_EQ(DuplicateCase(location(), 0), 1);
    ASSERT_EQ(DuplicateCase(location(), 1), 2);

    const std::vector<CaseListEntry> list = ListCases(location());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].GYOSYA_NAME, QStringLiteral("サンプル信販(コピー)(コピー)"));
    EXPECT_EQ(list[2].NAME, QStringLiteral("(コピー)(コピー)"));
    EXPECT_EQ(list[2].rows, 0);
}

TEST_P(CaseDuplicationTest, ANameFillingItsColumnLosesTheSuffixInPartOrWhole)
{
    // 40 bytes: the suffix is lost whole; 36 bytes: "(コ" fits (1 + 2 bytes), "ピ" would not.
    const QString full = QString(20, QChar(0x3042)); // あ x 20
    const QString almost = QString(36, QLatin1Char('x'));
    storeCase(0, full, almost, {});
    // Only the resulting names are checked here, not the new number.
    DuplicateCase(location(), 0);
    const std::vector<CaseListEntry> list = ListCases(location());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].GYOSYA_NAME, full);
    EXPECT_EQ(list[1].NAME, almost + QStringLiteral("(コ"));
}

TEST_P(CaseDuplicationTest, ACaseDeletedMeanwhileStillHasItsRowsCopied)
{
    storeCase(3, QStringLiteral("A"), QStringLiteral("a"), {});
    storeRows(5, someRows(4)); // rows whose case row another PC has deleted
    // Case 3 is the highest case row, so the new number is 4, even though rows already exist under
    // 5. The copy has rows but no case row.
    EXPECT_EQ(DuplicateCase(location(), 5), 4);
    EXPECT_EQ(caseRowOf(4), QStringList());
    EXPECT_EQ(rowsOf(4), someRows(4));
}

TEST_P(CaseDuplicationTest, AnEngineErrorLeavesNoPartOfTheCopy)
{
    storeCase(1, QStringLiteral("A"), QStringLiteral("a"), someRows(10));
    // The seventh history row of the copy is refused, after the case row and six rows went in.
    refuseHistoryRow(2, 19);
    // The failure must undo the case row and rows already written, so the copy runs as a single
    // unit.
    EXPECT_THROW(DuplicateCase(location(), 1), EngineError);
    EXPECT_EQ(caseRowOf(2), QStringList());
    EXPECT_EQ(rowsOf(2), std::vector<RawRow>());
    EXPECT_EQ(ListCases(location()).size(), 1u);
}

TEST_P(CaseDuplicationTest, ANumberTakenMeanwhileIsAKeyViolationAndNothingIsCopied)
{
    storeCase(1, QStringLiteral("A"), QStringLiteral("a"), someRows(5));
    try {
        // Another PC stores case 2 between the reading of the number and the writing.
        DuplicateCase(location(), 1, [&](std::int32_t newSeq) {
            ASSERT_EQ(newSeq, 2);
            storeCase(2, QStringLiteral("B"), QStringLiteral("b"), someRows(2));
        });
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::KeyViolation);
    }
    // The other writer's case row and rows stay as stored, with none of case 1's rows mixed in.
    EXPECT_EQ(caseRowOf(2).filter(QStringLiteral("GYOSYA_NAME")), QStringList {QStringLiteral("GYOSYA_NAME=B")});
    EXPECT_EQ(rowsOf(2), someRows(2));
}

} // namespace
} // namespace rivola
