// The history grid: lines typed with keys, the commit rules, ordering, deletion, the mouse rule,
// the leap-year message and long histories.
#include "recalcui/historygrid.h"

#include "recalc/daynumber.h"
#include "tests/recalcui/wizardsupport.h"
#include "tests/support/scriptedasker.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using test::Row;
using test::Texts;

// The grid sits in a shown, active host so that the simulated keys and clicks reach it. The
// context lambdas read the fixture's fields on each call, so a test can change the case rate,
// start day or order just before a commit and the grid sees the new value.
class HistoryGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_host);
        // Committed rows go into m_list, which the tests read directly instead of going through
        // the grid.
        m_grid = new HistoryGrid(m_list,
            HistoryGridContext {
                [this] { return m_caseRate; }, [this] { return m_startDay; }, [this] { return m_order; }},
            &m_host);
        layout->addWidget(m_grid);
        m_host.resize(420, 400);
        test::ShowActive(&m_host);
        m_grid->setFocus();
    }

    // The texts of columns 1 to 4 of a line.
    QStringList line(int n) const
    {
        QStringList texts;
        for (int column = 1; column <= 4; ++column)
            texts << m_grid->gridModel()->cell(n, column);
        return texts;
    }
    // Returns (column, line), with the line counted from 1 as the view row + 1, the same order
    // selectCell takes.
    std::pair<int, int> current() const { return {m_grid->currentIndex().column(), m_grid->currentIndex().row() + 1}; }
    void fill(std::initializer_list<T_RIREKI_REC> rows)
    {
        // Rows go straight into the list without typing, and ShowList redraws the grid from it.
        for (const T_RIREKI_REC& row : rows)
            m_list.add(row);
        m_grid->ShowList();
    }
    // Types the four cells of the current line, each followed by Tab.
    void typeLine(const char* date, const char* kariire, const char* hensai, const char* rate)
    {
        // An empty text still gets its Tab, so that cell is passed over unchanged.
        for (const char* text : {date, kariire, hensai, rate}) {
            test::TypeText(QString::fromLatin1(text));
            test::PressKey(Qt::Key_Tab);
        }
    }

    test::ScriptedAsker m_asker;
    QWidget m_host;
    RirekiList m_list;
    HistoryGrid* m_grid = nullptr;
    // Rates are stored ×10000: 180000 is shown as 18.000%, "15" becomes 150000 and "15.5" becomes
    // 155000.
    std::int64_t m_caseRate = 180000;
    // 0 puts no limit on dates: cases with 0 accept any date.
    DayNumber m_startDay = 0;
    SameDayOrder m_order = SameDayOrder::A;
};

TEST_F(HistoryGridTest, LinesTypedWithKeysBecomeRowsWithTheirRates)
{
    typeLine("060310", "100000", "", "");
    ASSERT_EQ(m_list.size(), 1u);
    // An empty rate on line 1 takes the case rate.
    EXPECT_EQ(m_list[0], Row(2006, 3, 10, 100000, 0, 180000, 1));
    EXPECT_EQ(line(1), Texts({"06/03/10", "100,000", "0", "18.000%"}));
    // After the rate cell, Tab moves to the date cell of the next line, which is also remembered.
    EXPECT_EQ(current(), std::make_pair(1, 2));
    EXPECT_EQ(m_grid->rememberedCell(), std::make_pair(1, 2));

    // The sign and comma are dropped: "-5,000" is stored as a repayment of 5000.
    typeLine("060410", "", "-5,000", "15");
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(m_list[1], Row(2006, 4, 10, 0, 5000, 150000, 2));

    // A new line takes the rate shown on the line above as soon as its date is committed.
    test::TypeText(QStringLiteral("060510"));
    // Return commits the date and moves one cell right, like Tab.
    test::PressKey(Qt::Key_Return);
    ASSERT_EQ(m_list.size(), 3u);
    EXPECT_EQ(m_list[2].RIRITSU, 150000);
    EXPECT_EQ(line(3), Texts({"06/05/10", "0", "0", "15.000%"}));
    EXPECT_EQ(current(), std::make_pair(2, 3));
    EXPECT_EQ(m_grid->kariireTotal(), 100000);
    EXPECT_EQ(m_grid->hensaiTotal(), 5000);
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(HistoryGridTest, AnEmptyLine1RateTakesTheCaseRateAndATypedOneIsKept)
{
    m_caseRate = 292000;
    typeLine("060310", "50000", "", "");
    typeLine("060410", "", "1000", "");
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(m_list[0].RIRITSU, 292000);
    EXPECT_EQ(m_list[1].RIRITSU, 292000);

    m_list.clear();
    m_grid->ClearGrid();
    m_grid->selectCell(1, 1);
    typeLine("060310", "50000", "", "15.5");
    EXPECT_EQ(m_list[0].RIRITSU, 155000);
}

TEST_F(HistoryGridTest, RefusedCellsCommitNothing)
{
    struct Case {
        const char* what;
        const char* date;
        const char* kariire;
        const char* hensai;
        const char* rate;
        DayNumber startDay;
        const char* message; // nullptr: committed
        int selectedColumn;
        bool dateEmptied;
    } const cases[] = {
        {"impossible date", "99/02/30", "", "", "", 0, "日付が不正です。", 1, true},
        {"date typed in part", "06/03/1 ", "", "", "", 0, "日付が不正です。", 1, true},
        {"before the start date", "06/03/31", "", "", "", DayNumberFromYmd(2006, 4, 1),
            "計算開始日より前の日付の入力はできません。", 1, true},
        {"on the start date", "06/04/01", "", "", "", DayNumberFromYmd(2006, 4, 1), nullptr, 2, false},
        {"decimal borrowing", "06/04/01", "1000.5", "", "", 0, "金額が不正です。", 2, false},
        {"repayment beyond 32 bits", "06/04/01", "", "99999999999", "", 0, "金額が不正です。", 3, false},
        {"rate too large", "06/04/01", "", "", "99999999999999999999999", 0, "利率が不正です。", 4, false},
        {"signs and commas", "06/04/01", "-1,000", "+2,000", "", 0, nullptr, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_list.clear();
        m_grid->ClearGrid();
        m_startDay = c.startDay;
        const char* texts[] = {c.date, c.kariire, c.hensai, c.rate};
        for (int column = 1; column <= 4; ++column)
            m_grid->gridModel()->setCell(1, column, QString::fromLatin1(texts[column - 1]));
        const std::size_t shownBefore = m_asker.shown().size();
        // "99999999999" exceeds 2,147,483,647, the largest 32-bit signed value, so it is refused.
        const bool committed = m_grid->CommitLine(1, 1, HistoryGrid::CommitSource::Keyboard, Qt::Key_Tab);
        EXPECT_EQ(current(), std::make_pair(c.selectedColumn, 1));
        if (!c.message) {
            EXPECT_TRUE(committed);
            ASSERT_EQ(m_list.size(), 1u);
            EXPECT_EQ(m_asker.shown().size(), shownBefore);
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_TRUE(m_list.empty());
        ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
        EXPECT_EQ(m_asker.shown().back().text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_asker.shown().back().kind, AskKind::Error);
        EXPECT_EQ(m_grid->gridModel()->cell(1, 1).isEmpty(), c.dateEmptied);
    }
    // The signs and commas case was committed as whole yen.
    EXPECT_EQ(m_list[0].KARIIRE, 1000);
    EXPECT_EQ(m_list[0].HENSAI, 2000);
}

// Two-digit years map into 1950–2049 (50 gives 1950, 49 gives 2049); eight-digit years outside
// that range are refused; every accepted date is shown as yy/mm/dd.
TEST_F(HistoryGridTest, TypedDatesAreReadAsSixOrEightDigits)
{
    struct Case {
        const char* what;
        const char* typed;
        int year, month, day; // year 0: refused with the date message
        const char* shown;
    } const cases[] = {
        {"yymmdd", "060310", 2006, 3, 10, "06/03/10"},
        {"yymmdd, first two-digit year", "500101", 1950, 1, 1, "50/01/01"},
        {"yymmdd, last two-digit year", "491231", 2049, 12, 31, "49/12/31"},
        {"yymmdd with the separators typed", "06/03/10", 2006, 3, 10, "06/03/10"},
        {"yyyymmdd", "20050110", 2005, 1, 10, "05/01/10"},
        {"yyyymmdd, first year", "19500101", 1950, 1, 1, "50/01/01"},
        {"yyyymmdd, last year", "20491231", 2049, 12, 31, "49/12/31"},
        {"yyyymmdd with the separators typed", "2005/01/10", 2005, 1, 10, "05/01/10"},
        {"seven digits", "2005011", 0, 0, 0, nullptr},
        {"nine digits", "200501101", 0, 0, 0, nullptr},
        {"four digits", "0603", 0, 0, 0, nullptr},
        {"yyyymmdd, no such day", "20050230", 0, 0, 0, nullptr},
        {"yyyymmdd after the two-digit years", "20500101", 0, 0, 0, nullptr},
        {"yyyymmdd before the two-digit years", "19491231", 0, 0, 0, nullptr},
        {"separators out of place", "0/603/10", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_list.clear();
        m_grid->ClearGrid();
        m_grid->selectCell(1, 1);
        const std::size_t shownBefore = m_asker.shown().size();
        test::TypeText(QString::fromLatin1(c.typed));
        test::PressKey(Qt::Key_Tab);
        // Accepted dates move the cursor to the borrowing cell and raise no message.
        if (c.year != 0) {
            ASSERT_EQ(m_list.size(), 1u);
            EXPECT_EQ(m_list[0].DATE, DayNumberFromYmd(c.year, c.month, c.day));
            EXPECT_EQ(line(1)[0].toStdString(), c.shown);
            EXPECT_EQ(current(), std::make_pair(2, 1));
            EXPECT_EQ(m_asker.shown().size(), shownBefore);
            continue;
        }
        // Refused dates leave the list empty, clear the cell and keep the cursor on the date.
        EXPECT_TRUE(m_list.empty());
        ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
        EXPECT_EQ(m_asker.shown().back().text, QStringLiteral("日付が不正です。"));
        EXPECT_EQ(m_asker.shown().back().kind, AskKind::Error);
        EXPECT_EQ(line(1)[0], QString());
        EXPECT_EQ(current(), std::make_pair(1, 1));
    }
}

TEST_F(HistoryGridTest, LinesWithoutADateAreNotCommitted)
{
    // The untouched mask: the editor opened and left without a digit.
    test::PressKey(Qt::Key_F2);
    test::PressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_list.empty());
    EXPECT_EQ(m_grid->gridModel()->cell(1, 1), QString());
    EXPECT_EQ(current(), std::make_pair(1, 1));

    // Tab in the rate column of a line without a date goes back to its date cell.
    m_grid->gridModel()->setCell(1, 2, QStringLiteral("1000"));
    m_grid->selectCell(4, 1);
    test::PressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_list.empty());
    EXPECT_EQ(current(), std::make_pair(1, 1));
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(HistoryGridTest, OnlyARateCommitOrTheDownKeyReSorts)
{
    typeLine("060310", "100000", "", "");
    typeLine("060501", "", "1000", "");
    // A row dated before the others, committed from its date and amount with Tab: left at the end.
    test::TypeText(QStringLiteral("060401"));
    test::PressKey(Qt::Key_Tab);
    test::TypeText(QStringLiteral("2000"));
    test::PressKey(Qt::Key_Tab);
    EXPECT_EQ(line(3)[0], QStringLiteral("06/04/01"));
    EXPECT_EQ(m_list[2].DATE, DayNumberFromYmd(2006, 4, 1));

    test::PressKey(Qt::Key_Tab); // the repayment cell
    test::PressKey(Qt::Key_Tab); // the rate cell: re-sorted
    EXPECT_EQ(line(2), Texts({"06/04/01", "2,000", "0", "18.000%"}));
    EXPECT_EQ(line(3)[0], QStringLiteral("06/05/01"));
    EXPECT_EQ(m_list[1].DATE, DayNumberFromYmd(2006, 4, 1));

    // The down arrow also re-sorts, and moves one cell to the right like Tab.
    test::TypeText(QStringLiteral("060320"));
    test::PressKey(Qt::Key_Down);
    EXPECT_EQ(line(2)[0], QStringLiteral("06/03/20"));
    EXPECT_EQ(current(), std::make_pair(2, 4));
}

TEST_F(HistoryGridTest, TheRightButtonDeletesARowAfterAsking)
{
    fill({Row(2006, 3, 10, 100000, 0, 180000, 1), Row(2006, 4, 10, 0, 5000, 180000, 2),
        Row(2006, 5, 10, 0, 7000, 180000, 3)});
    m_asker.answer(AskAnswer::Cancel);
    test::ClickCell(m_grid, 1, 3, true);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text,
        QStringLiteral("このデータを削除しますか？\r\n\r\n日付＝06/04/10\r\n借入＝0\r\n返済＝5,000\r\n利率＝18.000%"));
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(m_asker.shown()[0].buttons, AskButtons::YesCancel);
    EXPECT_EQ(m_list.size(), 3u);

    m_asker.answer(AskAnswer::Yes);
    test::ClickCell(m_grid, 1, 3, true);
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(line(2)[0], QStringLiteral("06/05/10"));
    EXPECT_EQ(line(3), Texts({"", "", "", ""}));
    EXPECT_EQ(m_grid->hensaiTotal(), 7000);

    // An empty line asks nothing.
    test::ClickCell(m_grid, 6, 2, true);
    EXPECT_EQ(m_asker.shown().size(), 2u);
}

TEST_F(HistoryGridTest, TheMouseReachesOnlyRowsAndTheFirstEmptyLine)
{
    fill({Row(2006, 3, 10, 100000, 0, 180000, 1), Row(2006, 4, 10, 0, 5000, 180000, 2)});
    test::ClickCell(m_grid, 9, 2); // line 10: far below the rows
    EXPECT_EQ(current(), std::make_pair(1, 1));
    test::ClickCell(m_grid, 2, 1); // line 3: the first empty line
    EXPECT_EQ(current(), std::make_pair(1, 3));
    EXPECT_EQ(m_grid->rememberedCell(), std::make_pair(1, 3));

    // A date typed on line 3 and left by a click is committed (and sorted) by that click.
    test::TypeText(QStringLiteral("060320"));
    test::ClickCell(m_grid, 0, 3);
    ASSERT_EQ(m_list.size(), 3u);
    EXPECT_EQ(line(2)[0], QStringLiteral("06/03/20"));
    EXPECT_EQ(current(), std::make_pair(3, 1));

    // The keyboard cannot leave the lines that hold rows either.
    m_grid->selectCell(1, 1);
    // With three rows, the reachable lines are 1–4.
    test::PressKey(Qt::Key_PageDown);
    EXPECT_LE(current().second, 4);
}

TEST_F(HistoryGridTest, EachLeapYearPairIsReportedOnceAndNeverWhileTyping)
{
    // 07/12/20 to 08/01/10 runs into 2008; nothing is shown while typing, only when
    // ReportLeapYears is called.
    typeLine("071220", "100000", "", "");
    typeLine("080110", "", "1000", "");
    EXPECT_TRUE(m_asker.shown().empty());
    m_grid->ReportLeapYears();
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text, QStringLiteral("閏年をまたぐ期間があります。\r\n【07/12/20～08/01/10】"));
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Plain);
    typeLine("080210", "", "1000", "");
    m_grid->selectCell(4, 2);
    test::PressKey(Qt::Key_Tab);
    m_grid->ReportLeapYears();
    // After more typing and a second report, the asker still holds only the first message.
    EXPECT_EQ(m_asker.texts(), std::vector<QString> {m_asker.shown()[0].text});
}

TEST_F(HistoryGridTest, LongHistoriesAreShownWhole)
{
    for (int i = 0; i < 1200; ++i)
        m_list.add(Row(2000, 1, 1, 0, i, 180000, i));
    m_grid->ShowList();
    EXPECT_EQ(m_grid->gridModel()->lineCount(), 1201);
    EXPECT_EQ(m_grid->gridModel()->cell(1200, 3), QStringLiteral("1,199"));
    EXPECT_EQ(test::CellText(m_grid->model(), 1199, 0), QStringLiteral("1200"));

    for (int i = 1200; i < 32768; ++i)
        m_list.add(Row(2000, 1, 1, 0, i, 180000, i));
    m_grid->ShowList();
    EXPECT_EQ(m_grid->gridModel()->lineCount(), HistoryGridModel::MaximumLines);
    EXPECT_EQ(m_grid->gridModel()->cell(32768, 3), QStringLiteral("32,767"));
    EXPECT_EQ(m_grid->hensaiTotal(), std::int64_t(32767) * 32768 / 2);
}

} // namespace
} // namespace rivola
