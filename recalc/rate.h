#pragma once

#include "recalc/casemodel.h"

#include <cstdint>

// Interest rates as fixed-point integers, percent x 10,000 (20 % is 200000).
namespace rivola {

inline constexpr std::int64_t RateScale = 10000;

// A percentage typed or stored as a floating-point number becomes fixed point from its decimal
// value: the shortest decimal text that reads back as the same double (29.2, not
// 29.199999999999999...), times 10,000, rounded to the nearest integer with halves to the even
// neighbour. Throws std::out_of_range for a value that is not finite or does not fit.
std::int64_t RateFromPercent(double percent);

// The reverse: an exact division by 10,000 (the nearest double).
double PercentFromRate(std::int64_t rate);

// The statutory ceiling for a principal in whole yen: 20 % below 100,000, 18 % up to 999,999,
// 15 % from 1,000,000.
std::int64_t CeilingRateFor(std::int64_t amount);

// The statutory interest rate in force on a day: 5 % until 31 March 2020, 3 % from 1 April 2020.
std::int64_t StatutoryRateOn(DayNumber day);

} // namespace rivola
