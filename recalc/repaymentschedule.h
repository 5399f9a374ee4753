#pragma once

#include "recalc/casemodel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The estimated monthly repayment schedule: the same amount repaid every month from a first to a
// last date, moved off days on which the lender takes no repayments.
namespace rivola {

// Which days are not repayment days.
enum class HolidaySetting {
    SaturdaysSundaysHolidays, // "土曜・日曜・祭日"
    SundaysHolidays, // "日曜・祭日"
    None, // "休日設定なし"
};

// Where a repayment that falls on a day off moves.
enum class HolidayShift {
    NextBusinessDay, // "翌営業日"
    PreviousBusinessDay, // "前営業日"
};

struct ScheduleRequest {
    DayNumber firstDate = 0; // the first repayment; never moved
    DayNumber lastDate = 0; // the last scheduled date
    bool monthEnd = false; // repayments on the last day of each month
    int contractDay = 25; // day of the month, 1 to 30; only checked, the dates follow firstDate
    std::int32_t monthlyAmount = 0; // whole yen
    HolidaySetting holidays = HolidaySetting::None;
    HolidayShift shift = HolidayShift::NextBusinessDay;
    std::int64_t rate = 0; // the case's contract rate, percent x 10,000
    DayNumber startDay = 0; // the case's calculation start date; 0 = none
    bool keepExisting = false; // the schedule is added to the rows already there
    std::size_t existingRows = 0; // rows already in the history
};

// The most rows a history holds: the most a stored case holds.
inline constexpr std::size_t MaxHistoryRows = 32768;

// What the checks of a request found, in the order they are made.
enum class ScheduleProblem {
    None,
    FirstBeforeStartDate,
    NoAmount,
    Contradiction, // the last date is not later than one month after the first
    FirstNotMonthEnd,
    FirstNotContractDay,
    LastNotMonthEnd,
    LastNotContractDay,
    TooManyRows,
};

// The first problem of the request, or None. The checks of the days of the month (month end or
// contract day) are made only without a holiday setting, since holidays move the dates anyway.
ScheduleProblem CheckSchedule(const ScheduleRequest& request);

// The message shown for a problem (UTF-8); empty for None.
std::string ScheduleProblemMessage(ScheduleProblem problem, const ScheduleRequest& request);

// Whether a repayment can fall on the day under the setting. Saturdays are days off only with
// "土曜・日曜・祭日"; Sundays and the days off of the holiday calendar with both settings.
bool IsRepaymentDay(DayNumber day, HolidaySetting holidays);

// The number of scheduled dates from the first to the last date (stops counting past limit).
std::size_t ScheduledDateCount(const ScheduleRequest& request, std::size_t limit = MaxHistoryRows + 1);

// The rows of the schedule, in date order of their scheduled dates: the first date, then scheduled
// date n the first date plus n months (the last day of that month with monthEnd), counted from the first
// date each time so that a 31st never drifts; each date but the first is then moved to a
// repayment day. Each row repays the monthly amount at the case's rate and borrows nothing; SEQNO
// counts 1, 2, 3 ... Throws std::invalid_argument for a request that CheckSchedule refuses.
std::vector<T_RIREKI_REC> RepaymentSchedule(const ScheduleRequest& request);

} // namespace rivola
