/*
 * Exact 64-bit integer scaling with rounding of halves to even. LogicalToDevice applies it with a
 * denominator of 300.
 */
#include "util/printunits.h"

namespace rivola {

int RoundHalfEven(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t product = value * numerator;
    std::int64_t quotient = product / denominator;
    std::int64_t remainder = product % denominator;
    // For example, -7 / 2: C++ gives quotient -3 and remainder -1. This is adjusted to -4 and 1;
    // then 2 * 1 equals 2 and -4 is even, so the result is -4.
    if (remainder < 0) { // floor division
        remainder += denominator;
        quotient -= 1;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0))
        quotient += 1;
    return static_cast<int>(quotient);
}

int LogicalToDevice(int value, int dotsPerInch)
{
    return RoundHalfEven(value, dotsPerInch, 300);
}

} // namespace rivola
