#pragma once

#include "recalc/casemodel.h"

// The limitation period (消滅時効) of a claim for an overpayment, counted as the Civil Code counts
// periods.
namespace rivola {

// The last day of a period of whole months (a year is 12) that follows the day `after`: the period
// starts the next day (art. 140, the first day is not counted) and ends on the day before the
// corresponding day of its last month, or on that month's last day when the month has no such
// day (art. 143).
DayNumber PeriodEnd(DayNumber after, int months);

// Which Code governs the limitation: a transaction that ended before 1 April 2020 the old one, from
// that day the revised one.
enum class LimitationLaw { Old, New };

LimitationLaw LimitationLawFor(DayNumber transactionEnd);

struct Limitation {
    LimitationLaw law = LimitationLaw::Old;
    DayNumber date = 0; // the last day the claim can be made
};

// Ten years from the end of the transaction. Under the revised Code a known day (知った日, 0 for
// none) brings it forward to five years from that day when that is earlier. A demand (催告, 0 for
// none) made on or before the date so found moves it to six months from the demand when that is
// later.
Limitation LimitationFor(DayNumber transactionEnd, DayNumber knewDay, DayNumber demandDay);

// A claim made on claimDay is time-barred when claimDay is after the limitation date.
inline bool IsTimeBarred(const Limitation& limitation, DayNumber claimDay)
{
    return claimDay > limitation.date;
}

} // namespace rivola
