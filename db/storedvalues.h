#pragma once

#include "recalc/casemodel.h"

#include <QDate>

#include <cstdint>

// Conversions between the values in memory and the values the tables store.
namespace rivola {

// A rate stored as a floating-point percent becomes fixed point (percent x 10,000): the percent's
// shortest decimal text (29.2, not 29.199999999999999) times 10,000, rounded to the nearest
// integer with halves to the even neighbour. A value that is not finite or does not fit in the
// fixed point reads as 0.
std::int64_t RateFromStoredPercent(double percent);

// The reverse: an exact division by 10,000 (the nearest double).
double StoredPercentFromRate(std::int64_t rate);

// Day numbers: whole days since 1899-12-30.
DayNumber DayNumberOf(const QDate& date);
DayNumber Today();

} // namespace rivola
