#pragma once

#include "recalc/casemodel.h"

#include <cstdint>
#include <functional>
#include <string>

namespace rivola {

// Fixed-point scales: balances are yen x 10,000, day counts days x 10,000.
inline constexpr std::int64_t AmountScale = 10000;
inline constexpr std::int64_t DayScale = 10000;

// Receives the warnings of a calculation (texts as shown to the user), one call per warning.
using WarningHandler = std::function<void(const std::string& text)>;

// Shown when day-count method 1 meets a period touching three or more calendar years.
std::string ThreeYearWarningText();

// The interest on one balance at one rate over one period, in whole yen, truncated toward zero,
// under the day-count method `KEISAN_KIND` (0..5):
//   balance  yen x 10,000        rate  percent x 10,000      days  days x 10,000 (whole days)
//   from     first day of the period                          to    last day of the period
// Computed exactly in integers. Under method 1 a period touching three calendar years gives 0 and
// reports ThreeYearWarningText() to onWarning (when set). Throws std::invalid_argument for a method
// outside 0..5 and std::overflow_error when the interest does not fit 64 bits.
std::int64_t InterestForPeriod(int method, std::int64_t balance, std::int64_t rate, std::int64_t days, DayNumber from,
    DayNumber to, const WarningHandler& onWarning = {});

} // namespace rivola
