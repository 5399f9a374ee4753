#pragma once

#include <optional>
#include <string>
#include <string_view>

// The texts of the number edit control (input/numberedit), a family of the formatting module
// (displayformat.h). The control keeps a value and rebuilds its whole text from it. Values are
// extended floats: the texts are built from their 18 significant digits, rounded to 15 where a
// shortest form is asked for, and halves round away from zero.
namespace rivola {

// How the control shows the digits of its value.
struct EditNumberStyle {
    bool comma = true; // group the integer digits by three with ","
    bool zeroFormat = false; // without comma: pad the integer with zeros to maxDigits digits
    int maxDigits = 9;
};

// The digits of |x| with exactly `decimals` decimals (no sign, no leading character), as the
// control shows them.
std::string FormatEditNumber(long double x, int decimals, const EditNumberStyle& style);
// The decimals of the shortest form of x with 15 significant digits (trailing zeros dropped).
int EditNumberDecimals(long double x);
// x rounded to 15 significant digits and then to `decimals` decimals.
long double RoundEditNumber(long double x, int decimals);
// x written with `decimals` decimals (at least 1), the last of them cut off: what Backspace leaves.
long double DropLastEditDecimal(long double x, int decimals);

// A number text the user could have typed into the control: an optional "-", the leading
// character when given, then digits (plain, or grouped by three with ","), optionally "." and
// decimal digits; at least one digit in all.
struct EditNumberText {
    bool negative = false;
    bool point = false; // a "." was written, with or without decimals after it
    int decimals = 0;
    long double value = 0; // the magnitude the same digits give when typed one by one
};
std::optional<EditNumberText> ParseEditNumber(std::string_view text, std::string_view leading);

} // namespace rivola
