/*
 * Tests for CalculateHistory, which walks a RirekiList under a set of CaseAttributes and fills a
 * ResultTable of the recalculation kind (11 columns) or the lender kind (10 columns). Small
 * helpers build lists from compact row specs and read whole lines or columns back as formatted
 * strings. Every expected figure is traced by hand: interest on a period is balance × rate × days
 * ÷ 365, truncated to whole yen. The recalculation run writes the rate it applies back into each
 * row. The lender run leaves the rows untouched, so a list can be run through it repeatedly.
 */
#include "recalc/calculatehistory.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/rate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rivola {
namespace {

using Cells = std::vector<std::string>;

// One history row in calendar form. The percent defaults to 29.2, the contract rate used by most
// cases.
struct RowSpec {
    int year, month, day;
    std::int32_t kariire;
    std::int32_t hensai;
    double percent = 29.2;
};

// Lets the row tables below be written as plain year, month and day numbers.
DayNumber ymd(int year, int month, int day)
{
    return DayNumberFromYmd(year, month, day);
}

// Rows in list order, SEQNO by position from 1.
RirekiList listOf(const std::vector<RowSpec>& rows)
{
    RirekiList list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowSpec& r = rows[i];
        // The stored rate is the percent scaled by 10,000 (29.2 becomes 292000), which is the
        // scale the RIRITSU checks below compare against.
        list.add({ymd(r.year, r.month, r.day), static_cast<std::int32_t>(i + 1), r.kariire, r.hensai,
            RateFromPercent(r.percent)});
    }
    return list;
}

// The conditions of most cases here: method 0, no borrowing-day interest, no start date.
CaseAttributes plainConditions()
{
    CaseAttributes c;
    c.KEISAN_KIND = 0;
    c.SYONITI_UMU = false;
    c.RIRITSU = 29.2;
    // KABARAI_RIRITSU of 5 is the overpayment rate behind the 20,000 and 3,780 figures in the
    // overpayment tests.
    c.KABARAI_RIRITSU = 5;
    return c;
}

// Reads every column of one line, so a single comparison checks a whole line, including cells
// expected to be blank.
Cells lineCells(const ResultTable& table, int line)
{
    Cells cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.push_back(table.cell(line, column));
    return cells;
}

// Reads the first lines of one column, for checks that follow a single figure down the history.
Cells column(const ResultTable& table, int columnIndex, int lines)
{
    Cells cells;
    for (int line = 0; line < lines; ++line)
        cells.push_back(table.cell(line, columnIndex));
    return cells;
}

// Passes an empty warning handler. Only the three-year test collects warnings.
ResultTable run(ResultKind kind, RirekiList& list, const CaseAttributes& conditions, bool western = true)
{
    ResultTable table(kind);
    CalculateHistory(table, list, conditions, western, {});
    return table;
}

// 300,000 borrowed, then repayments of 20,000, 3,000 and 10,000 a month apart. The second
// repayment is smaller than its interest, which exercises unpaid interest.
const std::vector<RowSpec> workedExample
    = {{2009, 4, 1, 300000, 0}, {2009, 5, 1, 0, 20000}, {2009, 6, 1, 0, 3000}, {2009, 7, 1, 0, 10000}};

TEST(CalculateHistoryTest, WorkedExampleOfTheRecalculation)
{
    RirekiList list = listOf(workedExample);
    // 300,000 is below 1,000,000 and above 100,000, so the recalculation applies 18 % instead of
    // the row's 29.2 %.
    const ResultTable table = run(ResultKind::Recalc, list, plainConditions());

    ASSERT_EQ(table.columnCount(), 11);
    EXPECT_EQ(
        lineCells(table, 0), (Cells {"09/04/01", "300,000", "0", "", "18.000", "0", "0", "300,000", "", "0", ""}));
    // 300,000 × 18 % × 30 ÷ 365 = 4,438.36, which truncates to 4,438. The repayment of 20,000
    // leaves 15,562 for principal, so the balance is 284,438.
    EXPECT_EQ(lineCells(table, 1),
        (Cells {"09/05/01", "0", "20,000", "30", "18.000", "4,438", "15,562", "284,438", "", "0", ""}));
    // 284,438 × 18 % × 31 ÷ 365 = 4,348. The repayment of 3,000 does not cover this, so no
    // principal is repaid and 1,348 is carried as unpaid.
    EXPECT_EQ(lineCells(table, 2),
        (Cells {"09/06/01", "0", "3,000", "31", "18.000", "4,348", "0", "284,438", "1,348", "0", ""}));
    // 4,208 for 30 days plus the 1,348 carried forward comes out of 10,000, leaving 4,444 of
    // principal. The −1,348 records the carried interest being settled.
    EXPECT_EQ(lineCells(table, 3),
        (Cells {"09/07/01", "0", "10,000", "30", "18.000", "4,208", "4,444", "279,994", "-1,348", "0", ""}));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].RIRITSU, 180000) << i; // the applied rate is written back
        EXPECT_EQ(table.line(static_cast<int>(i)).row, list.row(i)) << i;
    }
    // A four-row history still yields 49 lines. The lines after the history must be blank and must
    // point to no row.
    EXPECT_EQ(table.lineCount(), 49);
    for (int line = 4; line < table.lineCount(); ++line) {
        EXPECT_EQ(lineCells(table, line), Cells(11)) << line;
        EXPECT_EQ(table.line(line).row, nullptr) << line;
    }
    const Cells headers = {"取引日", "借入額", "返済額", "日数", "利率", "利息", "元金返済額", "残元金", "未払利息",
        "過払利息", "未払過払利息"};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(table.header(c), headers[static_cast<std::size_t>(c)]);
}

TEST(CalculateHistoryTest, FirstLineShowsTheCopiedRateUntilASecondRowDecidesIt)
{
    RirekiList single = listOf({workedExample[0]});
    const ResultTable table = run(ResultKind::Recalc, single, plainConditions());
    // With a single row there is no period for a ceiling to apply to, so the row keeps the 29.2 %
    // copied from its spec.
    EXPECT_EQ(
        lineCells(table, 0), (Cells {"09/04/01", "300,000", "0", "", "29.200", "0", "0", "300,000", "", "0", ""}));
    EXPECT_EQ(single[0].RIRITSU, 292000);
}

TEST(CalculateHistoryTest, LenderTableAtTheContractRates)
{
    RirekiList history = listOf(workedExample);
    // Changing the rate of the third row shows that the lender applies each row's own rate to the
    // period ending on that row.
    history[2].RIRITSU = 150000; // a contract rate that changes on the way
    const std::vector<T_RIREKI_REC> before = {history[0], history[1], history[2], history[3]};

    const ResultTable table = run(ResultKind::Lender, history, plainConditions());
    ASSERT_EQ(table.columnCount(), 10);
    EXPECT_EQ(lineCells(table, 0), (Cells {"09/04/01", "300,000", "0", "", "29.200", "0", "0", "300,000", "", ""}));
    EXPECT_EQ(
        lineCells(table, 1), (Cells {"09/05/01", "0", "20,000", "30", "29.200", "7,200", "12,800", "287,200", "", ""}));
    EXPECT_EQ(
        lineCells(table, 2), (Cells {"09/06/01", "0", "3,000", "31", "15.000", "3,658", "0", "287,200", "658", ""}));
    EXPECT_EQ(lineCells(table, 3),
        (Cells {"09/07/01", "0", "10,000", "30", "29.200", "6,892", "2,450", "284,750", "-658", ""}));
    EXPECT_EQ(table.header(8), "未払利息");
    // The lender table has no overpayment column, so its tenth header is empty.
    EXPECT_EQ(table.header(9), "");

    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history[i], before[i]) << i; // the lender's walk changes no row
    // A second run on the same rows must give the same lines, which confirms that the lender walk
    // reads the rows without updating them.
    const ResultTable again = run(ResultKind::Lender, history, plainConditions());
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(lineCells(again, line), lineCells(table, line)) << line;
}

TEST(CalculateHistoryTest, LenderAndRecalculationShareDatesAmountsAndDays)
{
    // 15 % on 50,000 yen: the lender keeps it, the recalculation applies the ceiling of 20 %.
    const std::vector<RowSpec> rows = {{2009, 1, 10, 50000, 0, 15}, {2009, 2, 10, 0, 5000, 15},
        {2009, 3, 10, 30000, 0, 15}, {2009, 4, 10, 0, 5000, 15}};
    CaseAttributes conditions = plainConditions();
    // Each row of this test carries 15 %. START_KARI gives an opening balance of 20,000 from 1
    // January, and SYONITI_UMU adds a day's interest on each borrowing.
    conditions.SYONITI_UMU = true;
    conditions.START_DAY = ymd(2009, 1, 1);
    conditions.START_KARI = 20000;
    RirekiList history = listOf(rows);
    RirekiList recalc;
    // The recalculation writes rates back into its list, so it runs on its own copy of the
    // history.
    recalc.copyFrom(history);
    const ResultTable lender = run(ResultKind::Lender, history, conditions);
    const ResultTable recalculated = run(ResultKind::Recalc, recalc, conditions);
    // Columns 0 to 3 hold the date, the borrowing, the repayment and the days, which do not depend
    // on the rate.
    for (int c = 0; c <= 3; ++c)
        EXPECT_EQ(column(lender, c, 4), column(recalculated, c, 4)) << "column " << c;
    EXPECT_EQ(column(lender, 4, 4), (Cells {"15.000", "15.000", "15.000", "15.000"}));
    EXPECT_EQ(column(recalculated, 4, 4), (Cells {"20.000", "20.000", "20.000", "20.000"}));
    // First line: 9 days on the opening 20,000 plus the borrowing day of 50,000.
    EXPECT_EQ(lender.cell(0, 5), "93"); // 73 (73.97...) + 20 (20.54...), each truncated
    // 20,000 × 20 % × 9 ÷ 365 = 98.6 and 50,000 × 20 % ÷ 365 = 27.4. Each is truncated separately
    // before they are added.
    EXPECT_EQ(recalculated.cell(0, 5), "125"); // 98 + 27 at 20 %
}

TEST(CalculateHistoryTest, FirstBorrowingWithAndWithoutBorrowingDayInterest)
{
    const std::vector<RowSpec> rows = {{2009, 4, 1, 150000, 0}, {2009, 5, 1, 0, 10000}};
    struct Case {
        bool borrowingDay;
        Cells first;
        Cells second;
    } const cases[] = {
        {true, {"09/04/01", "150,000", "0", "", "18.000", "73", "0", "150,000", "73", "0", ""},
            {"09/05/01", "0", "10,000", "30", "18.000", "2,219", "7,708", "142,292", "-73", "0", ""}},
        {false, {"09/04/01", "150,000", "0", "", "18.000", "0", "0", "150,000", "", "0", ""},
            {"09/05/01", "0", "10,000", "30", "18.000", "2,219", "7,781", "142,219", "", "0", ""}},
    };
    for (const Case& c : cases) {
        CaseAttributes conditions = plainConditions();
        conditions.SYONITI_UMU = c.borrowingDay;
        RirekiList list = listOf(rows);
        const ResultTable table = run(ResultKind::Recalc, list, conditions);
        EXPECT_EQ(lineCells(table, 0), c.first) << c.borrowingDay;
        EXPECT_EQ(lineCells(table, 1), c.second) << c.borrowingDay;
    }
}

TEST(CalculateHistoryTest, CeilingRateIsChosenBeforeTheRowAndNeverRises)
{
    struct Case {
        const char* name;
        std::vector<RowSpec> rows;
        CaseAttributes conditions;
        Cells rates;
    };
    CaseAttributes withStart = plainConditions();
    withStart.START_DAY = ymd(2009, 1, 1);
    withStart.START_KARI = 500000;
    CaseAttributes withStartAndOption = withStart;
    withStartAndOption.SYONITI_UMU = true;
    CaseAttributes reference = withStart;
    reference.START_KARI = 50000;
    // HIKI_RIRITU of 1,500,000 is a reference borrowing that, in these cases, fixes the ceiling at
    // 15 % whatever the balance.
    reference.HIKI_RIRITU = 1500000;
    CaseAttributes referenceWithOption = reference;
    referenceWithOption.SYONITI_UMU = true;
    CaseAttributes referenceWithoutStart = plainConditions();
    referenceWithoutStart.SYONITI_UMU = true;
    referenceWithoutStart.HIKI_RIRITU = 1500000;
    CaseAttributes openStart = plainConditions(); // a start date without balance or reference borrowing
    openStart.START_DAY = ymd(2009, 1, 1);

    const std::vector<RowSpec> repayments = {{2009, 2, 1, 0, 20000}, {2009, 3, 1, 0, 20000}, {2009, 4, 1, 0, 20000}};
    const Case cases[] = {
        {"principal rising from 90,000 to 120,000, then falling",
            {{2009, 1, 1, 90000, 0}, {2009, 2, 1, 30000, 0}, {2009, 3, 1, 0, 40000}, {2009, 4, 1, 0, 1000},
                {2009, 5, 1, 0, 1000}},
            plainConditions(), {"20.000", "20.000", "18.000", "18.000", "18.000"}},
        {"opening balance of 500,000", repayments, withStart, {"18.000", "18.000", "18.000"}},
        {"opening balance, first row by its own borrowing", repayments, withStartAndOption,
            {"20.000", "18.000", "18.000"}},
        {"reference borrowing of 1,500,000", repayments, reference, {"15.000", "15.000", "15.000"}},
        {"reference borrowing with the option", repayments, referenceWithOption, {"15.000", "15.000", "15.000"}},
        {"reference borrowing without a start date", {{2009, 1, 1, 50000, 0}, {2009, 2, 1, 0, 1000}},
            referenceWithoutStart, {"15.000", "15.000"}},
        {"start date alone: the first rate comes from the balance after the first row",
            {{2009, 1, 10, 300000, 0}, {2009, 2, 10, 0, 10000}}, openStart, {"18.000", "18.000"}},
        {"first row without a borrowing carries its copied rate",
            {{2009, 1, 1, 0, 1000}, {2009, 2, 1, 200000, 0}, {2009, 3, 1, 0, 5000}}, plainConditions(),
            {"29.200", "29.200", "18.000"}},
    };
    for (const Case& c : cases) {
        RirekiList list = listOf(c.rows);
        const ResultTable table = run(ResultKind::Recalc, list, c.conditions);
        EXPECT_EQ(column(table, 4, static_cast<int>(c.rows.size())), c.rates) << c.name;
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(FormatRate(list[i].RIRITSU), c.rates[i]) << c.name << " row " << i;
    }
}

TEST(CalculateHistoryTest, InterestOfTheFirstPeriodFromTheStartDate)
{
    CaseAttributes conditions = plainConditions();
    conditions.START_DAY = ymd(2009, 1, 1);
    conditions.START_KARI = 500000;
    RirekiList list = listOf({{2009, 2, 1, 0, 20000}});
    const ResultTable off = run(ResultKind::Recalc, list, conditions);
    // 500,000 × 18 % × 31 ÷ 365 = 7,643, leaving 12,357 of the 20,000 for principal.
    EXPECT_EQ(lineCells(off, 0),
        (Cells {"09/02/01", "0", "20,000", "31", "18.000", "7,643", "12,357", "487,643", "", "0", ""}));
    conditions.SYONITI_UMU = true;
    const ResultTable on = run(ResultKind::Recalc, list, conditions);
    EXPECT_EQ(on.cell(0, 4), "20.000");
    // With the option, the first period is rated at 20 %: 500,000 × 20 % × 31 ÷ 365 = 8,493.
    EXPECT_EQ(on.cell(0, 5), "8,493");

    // A start date alone used to leave the whole history at 0 %; interest now runs at the ceiling.
    CaseAttributes openStart = plainConditions();
    openStart.START_DAY = ymd(2009, 1, 1);
    RirekiList borrowed = listOf({{2009, 1, 10, 300000, 0}, {2009, 2, 10, 0, 10000}});
    const ResultTable open = run(ResultKind::Recalc, borrowed, openStart);
    EXPECT_EQ(
        lineCells(open, 0), (Cells {"09/01/10", "300,000", "0", "9", "18.000", "0", "0", "300,000", "", "0", ""}));
    EXPECT_EQ(open.cell(1, 5), "4,586");
}

TEST(CalculateHistoryTest, BorrowingDayInterestAddsToThePeriodsInterest)
{
    CaseAttributes conditions = plainConditions();
    conditions.SYONITI_UMU = true;
    RirekiList list = listOf({{2009, 1, 1, 50000, 0}, {2009, 2, 1, 50000, 0}});
    const ResultTable table = run(ResultKind::Recalc, list, conditions);
    EXPECT_EQ(column(table, 5, 2), (Cells {"27", "876"})); // 27; 849 for 31 days + 27 for the day
    // With no repayment, the whole of each period's interest is carried as unpaid.
    EXPECT_EQ(column(table, 8, 2), (Cells {"27", "876"}));
}

// Overpayment: 100,000 borrowed and 1,100,000 repaid the same day leaves 1,000,000 overpaid; at
// 5 % it earns exactly 20,000 in the 146 days to 27 May 2009.
TEST(CalculateHistoryTest, OverpaymentInterestAndItsSettlement)
{
    struct Case {
        const char* name;
        std::int32_t seisanKind;
        std::int32_t borrowing;
        Cells balances;
        Cells overpayment;
        Cells unpaidOverpayment;
    } const cases[] = {
        {"settled against a borrowing that covers it", 0, 100000,
            {"100,000", "-1,000,000", "-920,000", "-920,001", "-920,001"}, {"0", "0", "20,000", "0", "3,780"},
            {"", "", "0", "", "3,780"}},
        {"settled against a smaller borrowing", 0, 10000,
            {"100,000", "-1,000,000", "-1,000,000", "-1,000,001", "-1,000,001"}, {"0", "0", "20,000", "0", "4,109"},
            {"", "", "10,000", "10,000", "14,109"}},
        {"claimed at the end", 1, 100000, {"100,000", "-1,000,000", "-900,000", "-900,001", "-900,001"},
            {"0", "0", "20,000", "0", "3,698"}, {"", "", "20,000", "20,000", "23,698"}},
    };
    for (const Case& c : cases) {
        CaseAttributes conditions = plainConditions();
        conditions.SEISAN_KIND = c.seisanKind;
        RirekiList list = listOf({{2009, 1, 1, 100000, 0}, {2009, 1, 1, 0, 1100000}, {2009, 5, 27, c.borrowing, 0},
            {2009, 5, 27, 0, 1}, {2009, 6, 26, 0, 0}});
        const ResultTable table = run(ResultKind::Recalc, list, conditions);
        EXPECT_EQ(column(table, 7, 5), c.balances) << c.name;
        EXPECT_EQ(column(table, 9, 5), c.overpayment) << c.name;
        EXPECT_EQ(column(table, 10, 5), c.unpaidOverpayment) << c.name;
        EXPECT_EQ(column(table, 5, 5), Cells(5, "0")) << c.name; // an overpaid balance bears no interest
    }
}

TEST(CalculateHistoryTest, OverpaidBalanceWithBorrowingDayInterestAndWithoutOverpaymentRate)
{
    CaseAttributes conditions = plainConditions();
    conditions.SYONITI_UMU = true;
    conditions.KABARAI_RIRITSU = 0;
    RirekiList list
        = listOf({{2009, 1, 1, 100000, 0}, {2009, 1, 1, 0, 1100000}, {2009, 5, 27, 100000, 0}, {2009, 6, 26, 0, 0}});
    const ResultTable table = run(ResultKind::Recalc, list, conditions);
    // Each borrowing of 100,000 bears 100,000 × 18 % ÷ 365 = 49 on its day, and the overpaid
    // periods in between bear none.
    EXPECT_EQ(column(table, 5, 4), (Cells {"49", "0", "49", "0"})); // only the borrowing days bear interest
    EXPECT_EQ(column(table, 9, 4), Cells(4, "0"));
    EXPECT_EQ(column(table, 10, 4), Cells(4, ""));
    // The −1,000,000 overpayment is reduced by the 49 of borrowing-day interest on the same day,
    // giving −999,951.
    EXPECT_EQ(column(table, 7, 4), (Cells {"100,000", "-999,951", "-899,951", "-899,951"}));

    // The lender's walk has no overpayment interest at all.
    RirekiList lenderList = listOf({{2009, 1, 1, 100000, 0}, {2009, 1, 1, 0, 1100000}, {2009, 6, 26, 0, 0}});
    const ResultTable lender = run(ResultKind::Lender, lenderList, plainConditions());
    // 176 days from 1 January to 26 June pass on the overpaid balance without any interest.
    EXPECT_EQ(lineCells(lender, 2), (Cells {"09/06/26", "0", "0", "176", "29.200", "0", "0", "-1,000,000", "", ""}));
}

TEST(CalculateHistoryTest, TableGrowsWithTheHistoryAndNeverShrinks)
{
    std::vector<RowSpec> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({2000 + i / 12, i % 12 + 1, 1, i == 0 ? 500000 : 0, i == 0 ? 0 : 5000});
    RirekiList list = listOf(rows);
    ResultTable table(ResultKind::Recalc);
    CalculateHistory(table, list, plainConditions(), true, {});
    EXPECT_EQ(table.lineCount(), 120);
    EXPECT_EQ(table.cell(119, 0), "09/12/01");
    EXPECT_EQ(table.line(119).row, list.row(119));

    RirekiList shorter = listOf(workedExample);
    // The same table is reused with a shorter list. The false argument switches the date format,
    // as the date now shown in column 0 demonstrates.
    CalculateHistory(table, shorter, plainConditions(), false, {});
    EXPECT_EQ(table.lineCount(), 120);
    EXPECT_EQ(table.cell(0, 0), "平21/04/01");
    EXPECT_EQ(table.cell(3, 7), "279,994");
    // The lines beyond the new history are cleared, but they are not removed.
    for (int line = 4; line < 120; ++line) {
        EXPECT_EQ(lineCells(table, line), Cells(11)) << line;
        EXPECT_EQ(table.line(line).row, nullptr) << line;
    }
    ResultTable fifty(ResultKind::Lender);
    RirekiList fiftyRows = listOf(std::vector<RowSpec>(rows.begin(), rows.begin() + 50));
    CalculateHistory(fifty, fiftyRows, plainConditions(), true, {});
    // A 50-row history gives exactly 50 lines, so the 49 lines of the four-row run are a minimum
    // and not a fixed size.
    EXPECT_EQ(fifty.lineCount(), 50);
}

TEST(CalculateHistoryTest, ThreeYearWarningOncePerPeriodAndRun)
{
    CaseAttributes conditions = plainConditions();
    // With KEISAN_KIND 1, a period that spans too long (2006 to 2008, and 2008 to 2011) raises a
    // warning instead of bearing interest.
    conditions.KEISAN_KIND = 1;
    RirekiList history
        = listOf({{2006, 6, 1, 100000, 0}, {2008, 6, 1, 0, 1000}, {2008, 7, 1, 0, 1000}, {2011, 1, 1, 0, 1000}});
    RirekiList recalc;
    recalc.copyFrom(history);
    std::vector<std::string> warnings;
    const WarningHandler collect = [&](const std::string& text) { warnings.push_back(text); };
    ResultTable recalcTable(ResultKind::Recalc);
    CalculateHistory(recalcTable, recalc, conditions, true, collect);
    // Two long periods give two warnings in the recalculation run, and the lender run below adds
    // two more.
    EXPECT_EQ(warnings, std::vector<std::string>(2, "３年間にまたがる計算はできません。"));
    EXPECT_EQ(recalcTable.cell(1, 5), "0");
    EXPECT_EQ(recalcTable.cell(1, 8), "");
    // The period with no interest lets the whole repayment of 1,000 reduce principal. 99,000 × 18
    // % × 30 ÷ 366 = 1,460.
    EXPECT_EQ(recalcTable.cell(2, 5), "1,460"); // 99,000 at 18 % for 30 days of 2008, a leap year
    ResultTable lender(ResultKind::Lender);
    CalculateHistory(lender, history, conditions, true, collect);
    EXPECT_EQ(warnings.size(), 4u);
}

TEST(CalculateHistoryTest, UnknownMethodLeavesTheTableCleared)
{
    RirekiList list = listOf(workedExample);
    ResultTable table(ResultKind::Recalc);
    CalculateHistory(table, list, plainConditions(), true, {});
    CaseAttributes bad = plainConditions();
    bad.KEISAN_KIND = 6;
    // The table was filled by the first call, so the blank first line shows that an unknown
    // KEISAN_KIND clears the table before it throws.
    EXPECT_THROW(CalculateHistory(table, list, bad, true, {}), std::invalid_argument);
    EXPECT_EQ(lineCells(table, 0), Cells(11));
}

} // namespace
} // namespace rivola

namespace rivola {
namespace {

// With the statutory choice each overpayment bears the rate in force on the day it arose (5 %
// before 1 April 2020, 3 % from then), for as long as it stands; the case's own rate is ignored.
TEST(CalculateHistoryTest, OverpaymentInterestAtTheStatutoryRateOfTheDayItArose)
{
    struct Case {
        const char* name;
        std::int32_t statutory;
        std::vector<RowSpec> rows;
        Cells overpayment;
        Cells balances;
    } const cases[] = {
        {"arising in 2019 and lasting past 2020 keeps 5 %", 1,
            {{2019, 1, 1, 100000, 0}, {2019, 1, 1, 0, 1100000}, {2020, 1, 1, 0, 0}, {2021, 1, 1, 0, 0}},
            {"0", "0", "50,000", "50,136"}, {"100,000", "-1,000,000", "-1,000,000", "-1,000,000"}},
        {"arising in May 2020 bears 3 %", 1, {{2020, 5, 1, 100000, 0}, {2020, 5, 1, 0, 1100000}, {2021, 5, 1, 0, 0}},
            {"0", "0", "30,000"}, {"100,000", "-1,000,000", "-1,000,000"}},
        {"absorbed by a borrowing, arising again after the change: 3 % the second time", 1,
            {{2019, 1, 1, 100000, 0}, {2019, 1, 1, 0, 1100000}, {2020, 1, 1, 1500000, 0}, {2020, 6, 1, 0, 1000000},
                {2021, 6, 1, 0, 0}},
            {"0", "0", "50,000", "0", "13,875"}, {"100,000", "-1,000,000", "500,000", "-462,521", "-462,521"}},
        {"the same history at the case's fixed 5 %", 0,
            {{2019, 1, 1, 100000, 0}, {2019, 1, 1, 0, 1100000}, {2020, 1, 1, 1500000, 0}, {2020, 6, 1, 0, 1000000},
                {2021, 6, 1, 0, 0}},
            {"0", "0", "50,000", "0", "23,126"}, {"100,000", "-1,000,000", "500,000", "-462,521", "-462,521"}},
    };
    for (const Case& c : cases) {
        CaseAttributes conditions = plainConditions();
        conditions.SEISAN_KIND = 1;
        conditions.KABARAI_RIRITSU = 5;
        conditions.KABARAI_HOUTEI = c.statutory;
        RirekiList list = listOf(c.rows);
        const int lines = static_cast<int>(c.rows.size());
        const ResultTable table = run(ResultKind::Recalc, list, conditions);
        EXPECT_EQ(column(table, 9, lines), c.overpayment) << c.name;
        EXPECT_EQ(column(table, 7, lines), c.balances) << c.name;
    }
}

TEST(CalculateHistoryTest, AnOverpaymentCarriedInAtTheStartDateBearsTheRateOfThatDay)
{
    // 2019-05-01 to 2020-05-01 is 366 days.
    for (const auto& [startYear, expected] : {std::pair {2019, "50,136"}, std::pair {2020, "30,000"}}) {
        CaseAttributes conditions = plainConditions();
        conditions.SEISAN_KIND = 1;
        conditions.KABARAI_HOUTEI = 1;
        conditions.START_DAY = ymd(startYear, 5, 1);
        // A negative START_KARI opens the history with an overpayment, whose rate is taken from
        // the start date.
        conditions.START_KARI = -1000000;
        RirekiList list = listOf({{startYear + 1, 5, 1, 0, 0}});
        const ResultTable table = run(ResultKind::Recalc, list, conditions);
        EXPECT_EQ(table.cell(0, 9), expected) << startYear;
    }
}

TEST(RateTest, StatutoryRateChangesOnTheFirstOfApril2020)
{
    // The rate scale is the same as for RIRITSU: 50000 stands for 5 % and 30000 for 3 %.
    EXPECT_EQ(StatutoryRateOn(ymd(1900, 1, 1)), 50000);
    EXPECT_EQ(StatutoryRateOn(ymd(2020, 3, 31)), 50000);
    EXPECT_EQ(StatutoryRateOn(ymd(2020, 4, 1)), 30000);
    EXPECT_EQ(StatutoryRateOn(ymd(2099, 12, 31)), 30000);
}

} // namespace
} // namespace rivola
