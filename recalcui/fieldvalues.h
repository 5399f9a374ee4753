#pragma once

#include <cstdint>

// The numeric fields give their value as long double; these turn it into the engine's units, once,
// where the value leaves the field.
namespace rivola {

// Whole yen: truncated toward zero and held to the 32-bit range (amount fields take no decimals).
std::int32_t YenFromField(long double value);

// A rate in percent as fixed point x 10,000: the field's value as the double a rate is stored as,
// then to the nearest fixed-point value, halves to the even one (RateFromPercent).
std::int64_t RateFromField(long double value);

// A grid line number: truncated toward zero and held to the range of int.
int LineFromField(long double value);

} // namespace rivola
