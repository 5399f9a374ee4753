#include "recalc/repaymentschedule.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivola {
namespace {

DayNumber D(int year, int month, int day)
{
    return DayNumberFromYmd(year, month, day);
}

std::string Text(DayNumber day)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
    return text;
}

ScheduleRequest Request(DayNumber first, DayNumber last, HolidaySetting holidays = HolidaySetting::None,
    HolidayShift shift = HolidayShift::NextBusinessDay)
{
    ScheduleRequest request;
    request.firstDate = first;
    request.lastDate = last;
    request.contractDay = YmdFromDayNumber(first).day;
    request.monthlyAmount = 20000;
    request.holidays = holidays;
    request.shift = shift;
    request.rate = 292000;
    return request;
}

using enum HolidaySetting;
using enum HolidayShift;

TEST(RepaymentScheduleTest, OneRowPerMonthWithTheAmountTheRateAndCountedInputOrder)
{
    ScheduleRequest request = Request(D(2008, 4, 25), D(2008, 7, 25));
    const std::vector<T_RIREKI_REC> rows = RepaymentSchedule(request);
    const std::vector<T_RIREKI_REC> expected {
        {D(2008, 4, 25), 1, 0, 20000, 292000},
        {D(2008, 5, 25), 2, 0, 20000, 292000},
        {D(2008, 6, 25), 3, 0, 20000, 292000},
        {D(2008, 7, 25), 4, 0, 20000, 292000},
    };
    EXPECT_EQ(rows, expected);
}

// The dates of schedules with and without holidays, month ends and moved dates. Days off of 2008:
// 3 to 6 May (a substitute holiday on the 6th); 2009: 3 to 6 May, 21 to 23 September; Sundays.
TEST(RepaymentScheduleTest, DatesFollowTheFirstDateAndMoveOffDaysOff)
{
    struct Case {
        const char* what;
        ScheduleRequest request;
        std::vector<std::string> dates;
    };
    const auto monthEnd = [](ScheduleRequest request) {
        request.monthEnd = true;
        return request;
    };
    const Case cases[] = {
        {"25 May 2008 is a Sunday: the next business day",
            Request(D(2008, 4, 25), D(2008, 7, 25), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2008-04-25", "2008-05-26", "2008-06-25", "2008-07-25"}},
        {"the previous business day skips Saturday the 24th",
            Request(D(2008, 4, 25), D(2008, 7, 25), SaturdaysSundaysHolidays, PreviousBusinessDay),
            {"2008-04-25", "2008-05-23", "2008-06-25", "2008-07-25"}},
        {"Saturdays are repayment days without them in the setting",
            Request(D(2008, 4, 24), D(2008, 6, 24), SundaysHolidays, NextBusinessDay),
            {"2008-04-24", "2008-05-24", "2008-06-24"}},
        {"the same Saturday moves when Saturdays are off",
            Request(D(2008, 4, 24), D(2008, 6, 24), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2008-04-24", "2008-05-26", "2008-06-24"}},
        {"the first date stays on a Sunday; a substitute holiday is skipped",
            Request(D(2008, 4, 6), D(2008, 6, 6), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2008-04-06", "2008-05-07", "2008-06-06"}},
        {"golden week: Sunday 3 May 2009 moves past the 4th, 5th and the substitute 6th",
            Request(D(2009, 4, 3), D(2009, 6, 3), SundaysHolidays, NextBusinessDay),
            {"2009-04-03", "2009-05-07", "2009-06-03"}},
        {"golden week backwards: to Friday 1 May 2009",
            Request(D(2009, 4, 5), D(2009, 6, 5), SaturdaysSundaysHolidays, PreviousBusinessDay),
            {"2009-04-05", "2009-05-01", "2009-06-05"}},
        {"a day between two holidays is off",
            Request(D(2009, 8, 22), D(2009, 10, 22), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2009-08-22", "2009-09-24", "2009-10-22"}},
        {"a moved month end crosses into the next month; the next date is unaffected",
            monthEnd(Request(D(2008, 4, 30), D(2008, 7, 31), SaturdaysSundaysHolidays, NextBusinessDay)),
            {"2008-04-30", "2008-06-02", "2008-06-30", "2008-07-31"}},
        {"a moved first of the month falls back into the month before",
            Request(D(2008, 5, 1), D(2008, 7, 1), SaturdaysSundaysHolidays, PreviousBusinessDay),
            {"2008-05-01", "2008-05-30", "2008-07-01"}},
        {"31 January month ends without holidays, leap February", monthEnd(Request(D(2008, 1, 31), D(2008, 5, 31))),
            {"2008-01-31", "2008-02-29", "2008-03-31", "2008-04-30", "2008-05-31"}},
        {"31 January without month ends never drifts to the 28th",
            Request(D(2009, 1, 31), D(2009, 4, 30), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2009-01-31", "2009-03-02", "2009-03-31", "2009-04-30"}},
        {"30 April with month ends gives the 31st of May", monthEnd(Request(D(2008, 4, 30), D(2008, 6, 30))),
            {"2008-04-30", "2008-05-31", "2008-06-30"}},
        {"month ends from a first date that is not one (no check with holidays): the first date stays",
            monthEnd(Request(D(2008, 4, 10), D(2008, 6, 30), SundaysHolidays, NextBusinessDay)),
            {"2008-04-10", "2008-05-31", "2008-06-30"}},
        {"a last date between two scheduled dates ends the schedule before it",
            Request(D(2008, 4, 25), D(2008, 7, 24), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2008-04-25", "2008-05-26", "2008-06-25"}},
        {"the last scheduled date moves past the last date",
            monthEnd(Request(D(2008, 4, 30), D(2008, 5, 31), SaturdaysSundaysHolidays, NextBusinessDay)),
            {"2008-04-30", "2008-06-02"}},
        {"a year end: 1 January 2009 is a holiday, 3 January a Saturday",
            Request(D(2008, 11, 1), D(2009, 1, 1), SaturdaysSundaysHolidays, NextBusinessDay),
            {"2008-11-01", "2008-12-01", "2009-01-05"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CheckSchedule(c.request), ScheduleProblem::None);
        std::vector<std::string> dates;
        int seqno = 0;
        for (const T_RIREKI_REC& row : RepaymentSchedule(c.request)) {
            dates.push_back(Text(row.DATE));
            EXPECT_EQ(row.SEQNO, ++seqno);
        }
        EXPECT_EQ(dates, c.dates);
    }
}

TEST(RepaymentScheduleTest, IsRepaymentDayBySetting)
{
    struct Case {
        DayNumber day;
        bool saturdaysSundaysHolidays, sundaysHolidays;
    } const cases[] = {
        {D(2008, 5, 7), true, true}, // Wednesday
        {D(2008, 5, 24), false, true}, // Saturday
        {D(2008, 5, 25), false, false}, // Sunday
        {D(2008, 5, 6), false, false}, // substitute holiday
        {D(2008, 5, 3), false, false}, // holiday on a Saturday
        {D(2009, 9, 22), false, false}, // between two holidays
        {D(2008, 12, 23), false, false}, // holiday of the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRepaymentDay(c.day, SaturdaysSundaysHolidays), c.saturdaysSundaysHolidays) << Text(c.day);
        EXPECT_EQ(IsRepaymentDay(c.day, SundaysHolidays), c.sundaysHolidays) << Text(c.day);
        EXPECT_TRUE(IsRepaymentDay(c.day, None)) << Text(c.day);
    }
}

// The checks in their order: each case breaks the rules of its own check and of every later one.
TEST(RepaymentScheduleTest, ChecksInOrderWithTheirMessages)
{
    const ScheduleRequest good = Request(D(2008, 4, 25), D(2008, 7, 25));
    struct Case {
        const char* what;
        std::function<void(ScheduleRequest&)> change;
        ScheduleProblem problem;
        const char* message;
    } const cases[] = {
        {"start date after the first date, and everything else wrong too",
            [](ScheduleRequest& r) {
                r.startDay = D(2008, 4, 26);
                r.monthlyAmount = 0;
                r.lastDate = r.firstDate;
            },
            ScheduleProblem::FirstBeforeStartDate,
            "【計算開始年月日(2008年4月26日)】よりも前の[１件目返済日]は処理できません。"},
        {"start date on the first date, no amount, contradictory dates",
            [](ScheduleRequest& r) {
                r.startDay = r.firstDate;
                r.monthlyAmount = 0;
                r.lastDate = r.firstDate;
            },
            ScheduleProblem::NoAmount, "【毎月返済額】を入力して下さい。"},
        {"last date exactly one month after the first",
            [](ScheduleRequest& r) {
                r.lastDate = D(2008, 5, 25);
                r.contractDay = 1;
            },
            ScheduleProblem::Contradiction, "【１件目と最終の返済日】の入力に矛盾があります。"},
        {"last date before the first", [](ScheduleRequest& r) { r.lastDate = D(2008, 3, 25); },
            ScheduleProblem::Contradiction, "【１件目と最終の返済日】の入力に矛盾があります。"},
        {"31 January and 29 February: one month after",
            [](ScheduleRequest& r) {
                r.firstDate = D(2008, 1, 31);
                r.lastDate = D(2008, 2, 29);
                r.monthEnd = true;
            },
            ScheduleProblem::Contradiction, "【１件目と最終の返済日】の入力に矛盾があります。"},
        {"month ends, first date 29 April",
            [](ScheduleRequest& r) {
                r.monthEnd = true;
                r.firstDate = D(2008, 4, 29);
                r.lastDate = D(2008, 7, 24);
            },
            ScheduleProblem::FirstNotMonthEnd, "【１件目の返済日】を約定返済日と同じく月末にして下さい。"},
        {"contract day 26, first date the 25th",
            [](ScheduleRequest& r) {
                r.contractDay = 26;
                r.lastDate = D(2008, 7, 24);
            },
            ScheduleProblem::FirstNotContractDay, "【１件目の返済日】を約定返済日と同じく返済日にして下さい。"},
        {"month ends, last date 30 July",
            [](ScheduleRequest& r) {
                r.monthEnd = true;
                r.firstDate = D(2008, 4, 30);
                r.lastDate = D(2008, 7, 30);
            },
            ScheduleProblem::LastNotMonthEnd, "【最終返済日】を約定返済日と同じく月末にして下さい。"},
        {"contract day 25, last date the 24th", [](ScheduleRequest& r) { r.lastDate = D(2008, 7, 24); },
            ScheduleProblem::LastNotContractDay, "【最終返済日】を約定返済日と同じく返済日にして下さい。"},
        {"the kept rows and the schedule are one row too many",
            [](ScheduleRequest& r) {
                r.keepExisting = true;
                r.existingRows = MaxHistoryRows - 3;
            },
            ScheduleProblem::TooManyRows, "作成する返済データが多すぎます。（最大32768件）"},
        {"a full history kept",
            [](ScheduleRequest& r) {
                r.keepExisting = true;
                r.existingRows = MaxHistoryRows;
            },
            ScheduleProblem::TooManyRows, "作成する返済データが多すぎます。（最大32768件）"},
        {"a schedule longer than a history",
            [](ScheduleRequest& r) {
                r.firstDate = D(1900, 1, 25);
                r.lastDate = D(4700, 1, 25);
            },
            ScheduleProblem::TooManyRows, "作成する返済データが多すぎます。（最大32768件）"},
        {"the kept rows and the schedule fill the history exactly",
            [](ScheduleRequest& r) {
                r.keepExisting = true;
                r.existingRows = MaxHistoryRows - 4;
            },
            ScheduleProblem::None, ""},
        {"existing rows that are not kept do not count", [](ScheduleRequest& r) { r.existingRows = MaxHistoryRows; },
            ScheduleProblem::None, ""},
        {"month-end and contract-day rules do not apply with holidays",
            [](ScheduleRequest& r) {
                r.holidays = SundaysHolidays;
                r.monthEnd = true;
                r.firstDate = D(2008, 4, 29);
                r.lastDate = D(2008, 7, 24);
            },
            ScheduleProblem::None, ""},
        {"the day after one month is late enough",
            [](ScheduleRequest& r) {
                r.holidays = SaturdaysSundaysHolidays;
                r.lastDate = D(2008, 5, 26);
            },
            ScheduleProblem::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleRequest request = good;
        c.change(request);
        EXPECT_EQ(CheckSchedule(request), c.problem);
        EXPECT_EQ(ScheduleProblemMessage(CheckSchedule(request), request), c.message);
        if (c.problem != ScheduleProblem::None) {
            EXPECT_THROW(RepaymentSchedule(request), std::invalid_argument);
        }
    }
}

} // namespace
} // namespace rivola
