#pragma once

#include <cstdint>

// Page positions of printouts are laid out in logical units of 1/300 inch and converted to device
// pixels as each thing is drawn; the statement and the screen print share the conversion.
namespace rivola {

// value * numerator / denominator rounded to the nearest integer, halves to even.
int RoundHalfEven(std::int64_t value, std::int64_t numerator, std::int64_t denominator);

// Logical units to device pixels: round(value * dotsPerInch / 300), halves to even.
int LogicalToDevice(int value, int dotsPerInch);

} // namespace rivola
