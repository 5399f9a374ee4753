// The three tools of the history page as operations on a history: the rate change from a line
// on, the range delete and the estimated repayments.
#include "caseedit/historytools.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rivola {

// Declared so that gtest prints a row readably when a comparison of rows fails; the definition is
// in linecommit_test.cpp.
void PrintTo(const T_RIREKI_REC& row, std::ostream* out);

namespace {

const auto D = DayNumberFromYmd;

// A borrowing on 10 January 2008, then four repayments of 20,000, all at 18 %; input numbers 0 to 4.
std::vector<T_RIREKI_REC> FiveRows()
{
    // Each row is date, input number, borrowing, repayment and rate; rates are fixed point with
    // four decimals, so 180000 is 18 % and 292000 is 29.2 %.
    return {{D(2008, 1, 10), 0, 500000, 0, 180000}, {D(2008, 2, 10), 1, 0, 20000, 180000},
        {D(2008, 3, 10), 2, 0, 20000, 180000}, {D(2008, 4, 10), 3, 0, 20000, 180000},
        {D(2008, 5, 10), 4, 0, 20000, 180000}};
}

// Rows are added one by one in vector order, so line n of the list is element n-1 of the vector.
RirekiList ListOf(const std::vector<T_RIREKI_REC>& rows)
{
    RirekiList list;
    for (const T_RIREKI_REC& row : rows)
        list.add(row);
    return list;
}

// Copies the list back into a vector so that whole histories can be compared with one EXPECT_EQ.
std::vector<T_RIREKI_REC> RowsOf(const RirekiList& list)
{
    std::vector<T_RIREKI_REC> rows;
    for (std::size_t i = 0; i < list.size(); ++i)
        rows.push_back(list[i]);
    return rows;
}

TEST(HistoryToolsTest, RateChangeIsCheckedThenSetsTheRateFromTheLineOn)
{
    // The rate is checked before the line, so a call with neither gives NoRate, not NoLine.
    EXPECT_EQ(CheckRateChange(0, 3), RateChangeProblem::NoRate);
    EXPECT_EQ(CheckRateChange(0, 0), RateChangeProblem::NoRate);
    EXPECT_EQ(CheckRateChange(150000, 0), RateChangeProblem::NoLine);
    EXPECT_EQ(CheckRateChange(150000, 1), RateChangeProblem::None);
    EXPECT_EQ(
        RateChangeProblemMessage(RateChangeProblem::NoRate), QStringLiteral("【変更後の利率】を入力して下さい。"));
    EXPECT_EQ(RateChangeProblemMessage(RateChangeProblem::NoLine), QStringLiteral("【何行目】を入力して下さい。"));
    EXPECT_EQ(RateChangeProblemMessage(RateChangeProblem::None), QString());

    // Lines count from 1. With firstLine 3, rows 3 to 5 (indexes 2 to 4) take 150000 and rows 1
    // and 2 keep 180000.
    struct Case {
        int firstLine;
        std::vector<std::int64_t> rates;
    } const cases[] = {
        {3, {180000, 180000, 150000, 150000, 150000}}, {1, {150000, 150000, 150000, 150000, 150000}},
        {-2, {150000, 150000, 150000, 150000, 150000}}, // before line 1: every row
        {5, {180000, 180000, 180000, 180000, 150000}},
        {6, {180000, 180000, 180000, 180000, 180000}}, // beyond the last row: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        RirekiList history = ListOf(FiveRows());
        ChangeRatesFrom(history, c.firstLine, 150000);
        std::vector<T_RIREKI_REC> expected = FiveRows();
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i].RIRITSU = c.rates[i];
        EXPECT_EQ(RowsOf(history), expected);
    }
}

TEST(HistoryToolsTest, RangeDeleteIsOfferedForAnOrderedPairAndKeepsTheRest)
{
    // A range is offered only when both lines are at least 1 and the first is not after the last.
    EXPECT_TRUE(RangeDeleteOffered(2, 3));
    EXPECT_TRUE(RangeDeleteOffered(3, 3));
    EXPECT_FALSE(RangeDeleteOffered(4, 3));
    EXPECT_FALSE(RangeDeleteOffered(0, 3));
    EXPECT_FALSE(RangeDeleteOffered(2, 0));

    const std::vector<T_RIREKI_REC> all = FiveRows();
    // Each case lists the rows that survive. With 3 to 999, the last line is lowered to 5, so rows
    // 3 to 5 go and rows 1 and 2 stay.
    struct Case {
        int first;
        int last;
        std::vector<T_RIREKI_REC> after;
    } const cases[] = {
        {3, 999, {all[0], all[1]}}, // the last line is lowered to the last row
        {2, 3, {all[0], all[3], all[4]}},
        {1, 1, {all[1], all[2], all[3], all[4]}},
        {1, 5, {}},
        {6, 9, all}, // beyond the last row: nothing
        {0, 3, all},
        {4, 2, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
        RirekiList history = ListOf(all);
        // The pairs that are not offered (0 to 3, 4 to 2) are called anyway and leave the history
        // as it was.
        DeleteLines(history, c.first, c.last);
        EXPECT_EQ(RowsOf(history), c.after);
    }
}

// A request for four monthly repayments of 20,000 on the 25th, from April to July 2008, at 29.2 %.
ScheduleRequest AprilToJuly(bool keep)
{
    ScheduleRequest request;
    request.firstDate = D(2008, 4, 25);
    request.lastDate = D(2008, 7, 25);
    request.monthlyAmount = 20000;
    request.rate = 292000;
    request.keepExisting = keep;
    return request;
}

TEST(HistoryToolsTest, GeneratedRepaymentsReplaceOrFollowTheHistory)
{
    // The generated rows are numbered 1 to 4 whether or not the five kept rows come first. Those
    // kept rows already use the numbers 0 to 4.
    const std::vector<T_RIREKI_REC> schedule {{D(2008, 4, 25), 1, 0, 20000, 292000},
        {D(2008, 5, 25), 2, 0, 20000, 292000}, {D(2008, 6, 25), 3, 0, 20000, 292000},
        {D(2008, 7, 25), 4, 0, 20000, 292000}};
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        RirekiList history = ListOf(FiveRows());
        EXPECT_EQ(GenerateRepayments(history, AprilToJuly(keep)), ScheduleProblem::None);
        std::vector<T_RIREKI_REC> expected = keep ? FiveRows() : std::vector<T_RIREKI_REC> {};
        expected.insert(expected.end(), schedule.begin(), schedule.end());
        EXPECT_EQ(RowsOf(history), expected);
    }
}

TEST(HistoryToolsTest, ARefusedScheduleChangesNothing)
{
    struct Case {
        const char* what;
        ScheduleRequest request;
        std::size_t rows;
        ScheduleProblem problem;
    };
    ScheduleRequest noAmount = AprilToJuly(false);
    noAmount.monthlyAmount = 0;
    ScheduleRequest beforeStart = AprilToJuly(false);
    // The start date, 1 May, falls after the first repayment date of 25 April, so the schedule is
    // refused.
    beforeStart.startDay = D(2008, 5, 1);
    const Case cases[] = {
        {"no amount", noAmount, 5, ScheduleProblem::NoAmount},
        {"before the start date", beforeStart, 5, ScheduleProblem::FirstBeforeStartDate},
        // 32,765 rows kept and four generated: one more than a history holds. The request's own
        // count of existing rows is not trusted; the history's is.
        {"too many rows", AprilToJuly(true), 32765, ScheduleProblem::TooManyRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RirekiList history;
        // Each filler row has its own input number and a repayment of 1. With keepExisting set,
        // 32,765 rows and four more make 32,769.
        for (std::size_t i = 0; i < c.rows; ++i)
            history.add({D(2000, 1, 1), static_cast<std::int32_t>(i), 0, 1, 180000});
        const std::vector<T_RIREKI_REC> before = RowsOf(history);
        EXPECT_EQ(GenerateRepayments(history, c.request), c.problem);
        // A refused request must leave every row untouched, including the kept rows when a later
        // check fails.
        EXPECT_EQ(RowsOf(history), before);
    }
}

} // namespace
} // namespace rivola
