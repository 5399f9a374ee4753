#include "recalc/repaymentschedule.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/holidaycalendar.h"

#include <stdexcept>

namespace rivola {
namespace {

constexpr int Sunday = 1;
constexpr int Saturday = 7;

// The first scheduled date is the first date itself, month end or not.
DayNumber scheduledDate(const ScheduleRequest& request, int n)
{
    if (n == 0)
        return request.firstDate;
    const DayNumber date = AddMonths(request.firstDate, n);
    return request.monthEnd ? EndOfMonth(date) : date;
}

bool isMonthEnd(DayNumber day)
{
    return EndOfMonth(day) == day;
}

bool isContractDay(DayNumber day, int contractDay)
{
    return YmdFromDayNumber(day).day == contractDay;
}

} // namespace

ScheduleProblem CheckSchedule(const ScheduleRequest& request)
{
    if (request.startDay != 0 && request.startDay > request.firstDate)
        return ScheduleProblem::FirstBeforeStartDate;
    if (request.monthlyAmount == 0)
        return ScheduleProblem::NoAmount;
    if (request.lastDate <= AddMonths(request.firstDate, 1))
        return ScheduleProblem::Contradiction;
    if (request.holidays == HolidaySetting::None) {
        if (request.monthEnd ? !isMonthEnd(request.firstDate) : !isContractDay(request.firstDate, request.contractDay))
            return request.monthEnd ? ScheduleProblem::FirstNotMonthEnd : ScheduleProblem::FirstNotContractDay;
        if (request.monthEnd ? !isMonthEnd(request.lastDate) : !isContractDay(request.lastDate, request.contractDay))
            return request.monthEnd ? ScheduleProblem::LastNotMonthEnd : ScheduleProblem::LastNotContractDay;
    }
    // Refused before anything changes: the history would hold more rows than a case can store.
    const std::size_t kept = request.keepExisting ? request.existingRows : 0;
    if (kept > MaxHistoryRows || ScheduledDateCount(request, MaxHistoryRows - kept + 1) > MaxHistoryRows - kept)
        return ScheduleProblem::TooManyRows;
    return ScheduleProblem::None;
}

std::string ScheduleProblemMessage(ScheduleProblem problem, const ScheduleRequest& request)
{
    switch (problem) {
    case ScheduleProblem::None:
        return {};
    case ScheduleProblem::FirstBeforeStartDate:
        return std::string(U8(u8"【計算開始年月日(")) + FormatDate(U8(u8"yyyy\"年\"m\"月\"d\"日\""), request.startDay)
            + std::string(U8(u8")】よりも前の[１件目返済日]は処理できません。"));
    case ScheduleProblem::NoAmount:
        return std::string(U8(u8"【毎月返済額】を入力して下さい。"));
    case ScheduleProblem::Contradiction:
        return std::string(U8(u8"【１件目と最終の返済日】の入力に矛盾があります。"));
    case ScheduleProblem::FirstNotMonthEnd:
        return std::string(U8(u8"【１件目の返済日】を約定返済日と同じく月末にして下さい。"));
    case ScheduleProblem::FirstNotContractDay:
        return std::string(U8(u8"【１件目の返済日】を約定返済日と同じく返済日にして下さい。"));
    case ScheduleProblem::LastNotMonthEnd:
        return std::string(U8(u8"【最終返済日】を約定返済日と同じく月末にして下さい。"));
    case ScheduleProblem::LastNotContractDay:
        return std::string(U8(u8"【最終返済日】を約定返済日と同じく返済日にして下さい。"));
    case ScheduleProblem::TooManyRows:
        return std::string(U8(u8"作成する返済データが多すぎます。（最大32768件）"));
    }
    return {};
}

bool IsRepaymentDay(DayNumber day, HolidaySetting holidays)
{
    const int weekday = DayOfWeek(day);
    switch (holidays) {
    case HolidaySetting::SaturdaysSundaysHolidays:
        return weekday != Sunday && weekday != Saturday && !IsDayOff(day);
    case HolidaySetting::SundaysHolidays:
        return weekday != Sunday && !IsDayOff(day);
    case HolidaySetting::None:
        return true;
    }
    return true;
}

std::size_t ScheduledDateCount(const ScheduleRequest& request, std::size_t limit)
{
    std::size_t count = 0;
    while (count < limit && scheduledDate(request, static_cast<int>(count)) <= request.lastDate)
        ++count;
    return count;
}

std::vector<T_RIREKI_REC> RepaymentSchedule(const ScheduleRequest& request)
{
    if (CheckSchedule(request) != ScheduleProblem::None)
        throw std::invalid_argument("the repayment schedule's request was refused by its checks");
    std::vector<T_RIREKI_REC> rows;
    const int step = request.shift == HolidayShift::NextBusinessDay ? 1 : -1;
    for (int n = 0;; ++n) {
        const DayNumber scheduled = scheduledDate(request, n);
        if (scheduled > request.lastDate)
            break;
        DayNumber date = scheduled;
        // The first repayment stays on the date typed, whatever the holiday setting.
        if (n != 0) {
            while (!IsRepaymentDay(date, request.holidays))
                date += step;
        }
        T_RIREKI_REC row;
        row.DATE = date;
        row.KARIIRE = 0;
        row.HENSAI = request.monthlyAmount;
        row.RIRITSU = request.rate;
        row.SEQNO = n + 1;
        rows.push_back(row);
    }
    return rows;
}

} // namespace rivola
