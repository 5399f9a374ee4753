// The case being edited, without widgets: loaded from a database folder of its own, changed,
// saved and loaded again; the start-date question, the calculations and the statement's values.
#include "caseedit/caseeditor.h"

#include "db/casestore.h"
#include "db/ensuretables.h"
#include "recalc/daynumber.h"
#include "tests/db/dbtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {

void PrintTo(const T_RIREKI_REC& row, std::ostream* out);

namespace {

const auto D = DayNumberFromYmd;

class CaseEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        EnsureTables(folder());
    }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Case 4 as stored: a rate with more decimals than the rate field shows, three rows stored in
    // input order 0, 1, 2.
    void storeCase()
    {
        CaseAttributes attributes;
        attributes.SEQ = 4;
        attributes.GYOSYA_NAME = "テスト金融";
        attributes.NAME = "山田太郎";
        attributes.BIKO = "備考";
        attributes.START_DAY = D(2006, 3, 1);
        attributes.KEISAN_KIND = 2;
        attributes.RIRITSU = 18.00004;
        attributes.KABARAI_RIRITSU = 5;
        attributes.START_KARI = 120000;
        attributes.HIKI_RIRITU = 300000;
        attributes.SYONITI_UMU = false;
        attributes.SEISAN_KIND = 1;
        attributes.CHECKBOX = 1;
        SaveCase(folder(), attributes,
            {{D(2006, 3, 10), 0, 100000, 0, 180000}, {D(2006, 4, 10), 1, 0, 20000, 180000},
                {D(2006, 5, 10), 2, 0, 20000, 180000}});
    }

    QTemporaryDir m_dir;
};

TEST_F(CaseEditorTest, ACaseIsLoadedChangedSavedAndLoadedAgainExactly)
{
    storeCase();
    CaseEditor editor(folder(), 4);
    ASSERT_TRUE(editor.load());
    EXPECT_EQ(editor.seq(), 4);
    EXPECT_EQ(editor.attributes(), LoadCase(folder(), 4)->attributes);
    // 18.00004 % is 180000 in fixed point; setting that rate keeps the stored value as it was.
    EXPECT_EQ(editor.rate(), 180000);
    editor.setRate(180000);
    EXPECT_EQ(editor.attributes().RIRITSU, 18.00004);
    EXPECT_EQ(editor.overpaymentRate(), 50000);
    ASSERT_EQ(editor.history().size(), 3u);

    editor.attributes().NAME = "鈴木花子";
    editor.attributes().START_KARI = 98765;
    editor.setOverpaymentRate(30000);
    editor.history().remove(0);
    editor.history().add({D(2006, 6, 10), 9, 0, 15000, 150000});
    editor.save();

    CaseEditor again(folder(), 4);
    ASSERT_TRUE(again.load());
    CaseAttributes expected;
    expected.SEQ = 4;
    expected.GYOSYA_NAME = "テスト金融";
    expected.NAME = "鈴木花子";
    expected.BIKO = "備考";
    expected.START_DAY = D(2006, 3, 1);
    expected.KEISAN_KIND = 2;
    expected.RIRITSU = 18.00004;
    expected.KABARAI_RIRITSU = 3;
    expected.START_KARI = 98765;
    expected.HIKI_RIRITU = 300000;
    expected.SYONITI_UMU = false;
    expected.SEISAN_KIND = 1;
    expected.CHECKBOX = 1;
    EXPECT_EQ(again.attributes(), expected);
    // Stored in list order with input numbers 0, 1, 2.
    const std::vector<T_RIREKI_REC> rows {{D(2006, 4, 10), 0, 0, 20000, 180000}, {D(2006, 5, 10), 1, 0, 20000, 180000},
        {D(2006, 6, 10), 2, 0, 15000, 150000}};
    EXPECT_EQ(LoadCase(folder(), 4)->history, rows);
    ASSERT_EQ(again.history().size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(again.history()[i], rows[i]) << i;

    // A changed rate is the exact quotient of its fixed point.
    again.setRate(292000);
    EXPECT_EQ(again.attributes().RIRITSU, 29.2);

    again.remove();
    EXPECT_FALSE(LoadCase(folder(), 4).has_value());
}

// A case deleted before it was opened is never stored again under its old number: the empty case
// the editor keeps is a new case, numbered at its save.
TEST_F(CaseEditorTest, ACaseMissingFromTheFolderLeavesAnEmptyCaseStoredAsANewOne)
{
    CaseEditor editor(folder(), 12);
    EXPECT_FALSE(editor.load());
    CaseAttributes empty;
    empty.SEQ = 12;
    EXPECT_EQ(editor.attributes(), empty);
    EXPECT_TRUE(editor.history().empty());
    editor.attributes().GYOSYA_NAME = "新規";
    EXPECT_EQ(editor.save(), SaveCheck::Saved);
    EXPECT_EQ(editor.seq(), 0);
    EXPECT_EQ(LoadCase(folder(), 0)->attributes.GYOSYA_NAME, "新規");
    EXPECT_FALSE(LoadCase(folder(), 12).has_value());
}

TEST_F(CaseEditorTest, AStartDateAfterTheEarliestRowAsksWhetherToEmptyTheHistory)
{
    storeCase();
    CaseEditor editor(folder(), 4);
    ASSERT_TRUE(editor.load());
    // Rows committed without a re-sort: the earliest row is not the first one.
    editor.history().add({D(2006, 2, 5), 3, 0, 1000, 180000});
    struct Case {
        DayNumber start;
        bool asked;
    } const cases[] = {{0, false}, {D(2006, 2, 5), false}, {D(2006, 2, 6), true}, {D(2006, 3, 1), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        editor.attributes().START_DAY = c.start;
        const std::optional<StartDateQuestion> question = editor.startDateQuestion();
        ASSERT_EQ(question.has_value(), c.asked);
        if (c.asked) {
            EXPECT_EQ(question->text,
                QStringLiteral("【１件目返済日(2006年2月5日)】よりも後の[計算開始年月日]は処理できません。\r\n"
                               "入力済の[返済履歴データ]を消去しますか？"));
        }
    }
    EXPECT_FALSE(editor.answerStartDate(false));
    EXPECT_EQ(editor.history().size(), 4u);
    EXPECT_TRUE(editor.answerStartDate(true));
    EXPECT_TRUE(editor.history().empty());
    EXPECT_FALSE(editor.startDateQuestion().has_value());
}

TEST_F(CaseEditorTest, TheCalculationsFillTheTablesTheStatementPrints)
{
    storeCase();
    CaseEditor editor(folder(), 4);
    ASSERT_TRUE(editor.load());
    editor.attributes().KABARAI_HOUTEI = 1;
    std::vector<std::string> warnings;
    editor.runLenderCalculation(true, [&](const std::string& text) { warnings.push_back(text); });
    EXPECT_EQ(editor.lenderTable().cell(0, 0), "06/03/10");
    EXPECT_EQ(editor.lenderTable().cell(1, 2), "20,000");
    // The recalculation works on its own copy of the history.
    ASSERT_EQ(editor.recalcList().size(), 3u);
    editor.runRecalculation(false, [&](const std::string& text) { warnings.push_back(text); });
    EXPECT_EQ(editor.recalcTable().cell(0, 0), "平18/03/10");
    EXPECT_TRUE(warnings.empty());

    const StatementValues era = editor.statementValues(false);
    EXPECT_EQ(era.creditor, QStringLiteral("テスト金融"));
    EXPECT_EQ(era.debtor, QStringLiteral("山田太郎"));
    EXPECT_EQ(era.remarks, QStringLiteral("備考"));
    EXPECT_EQ(era.rateNote, QStringLiteral("過払利息：過払金発生時の法定利率（令和2年3月31日以前5％、4月1日以降3％）"));
    EXPECT_TRUE(era.hasStart);
    EXPECT_EQ(era.startDateText, QStringLiteral("平成18年03月01日"));
    EXPECT_EQ(era.openingBalance, 120000);
    EXPECT_EQ(era.table, &editor.recalcTable());
    EXPECT_EQ(era.rowCount, 3);
    EXPECT_EQ(editor.statementValues(true).startDateText, QStringLiteral("2006年03月01日"));

    editor.attributes().START_DAY = 0;
    editor.attributes().KABARAI_HOUTEI = 0;
    const StatementValues plain = editor.statementValues(true);
    EXPECT_FALSE(plain.hasStart);
    EXPECT_EQ(plain.startDateText, QString());
    EXPECT_EQ(plain.remarks, QStringLiteral("備考"));
    EXPECT_EQ(plain.rateNote, QString());
}

} // namespace
} // namespace rivola
