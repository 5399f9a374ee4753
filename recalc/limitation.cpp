#include "recalc/limitation.h"

#include "recalc/daynumber.h"

#include <algorithm>

namespace rivola {
namespace {

constexpr int TenYears = 120;
constexpr int FiveYears = 60;
constexpr int SixMonths = 6;

// The revised Code came into force on this day; a transaction that ended from then on falls under
// its limitation rules.
const DayNumber revisedCodeFrom = DayNumberFromYmd(2020, 4, 1);

} // namespace

DayNumber PeriodEnd(DayNumber after, int months)
{
    const YearMonthDay start = YmdFromDayNumber(after + 1);
    const int monthIndex = start.year * 12 + (start.month - 1) + months;
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    const int lastDay = DaysInMonth(year, month);
    if (start.day > lastDay)
        return DayNumberFromYmd(year, month, lastDay);
    return DayNumberFromYmd(year, month, start.day) - 1;
}

LimitationLaw LimitationLawFor(DayNumber transactionEnd)
{
    return transactionEnd >= revisedCodeFrom ? LimitationLaw::New : LimitationLaw::Old;
}

Limitation LimitationFor(DayNumber transactionEnd, DayNumber knewDay, DayNumber demandDay)
{
    Limitation limitation;
    limitation.law = LimitationLawFor(transactionEnd);
    limitation.date = PeriodEnd(transactionEnd, TenYears);
    if (limitation.law == LimitationLaw::New && knewDay != 0)
        limitation.date = std::min(limitation.date, PeriodEnd(knewDay, FiveYears));
    // A demand holds the end off for six months (art. 150; under the old Code art. 153, with a suit
    // brought within them).
    if (demandDay != 0 && demandDay <= limitation.date)
        limitation.date = std::max(limitation.date, PeriodEnd(demandDay, SixMonths));
    return limitation;
}

} // namespace rivola
