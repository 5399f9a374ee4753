#pragma once

#include "recalc/casemodel.h"

#include <string>
#include <vector>

// Japanese public holidays and days off, computed from rules alone.
namespace rivola {

// The holiday keys ("mmdd") of a year: the seventeen fixed and moving days of the rule table, and
// from 2016 on the later changes of the holiday law that the table does not know (Mountain Day,
// the Emperor's Birthday moving from 23 December to 23 February, the days of 2019, and the
// moved days of 2020 and 2021).
std::vector<std::string> HolidayTable(int year);

// 0 an ordinary day, 1 a holiday of the table, 2 a substitute holiday (only with substituteCheck),
// 3 a Sunday that is neither.
int HolidayKind(DayNumber date, bool substituteCheck);

// A holiday, a substitute holiday, a Sunday, or a day between two holidays. Saturdays are not.
bool IsDayOff(DayNumber date);

} // namespace rivola
