// The number edit control's texts: its value written as digits, and a number text read back as
// the value the same digits give when typed.
#include "recalc/editnumberformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rivola {
namespace {

// The significant digits an extended float carries; texts are built from these and then rounded.
constexpr int kExtendedDigits = 18;
// The precision of the shortest form and of the fixed texts that are parsed back.
constexpr int kShortDigits = 15;

// A non-negative decimal number: the digits, and how many of them stand before the decimal point
// (0 or less for a number below 0.1, more than digits.size() for trailing zeros).
struct Decimal {
    std::string digits;
    int point = 1;
};

Decimal decimalOf(long double x)
{
    x = std::fabs(x);
    if (x == 0)
        return {"0", 1};
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, kExtendedDigits - 1);
    const std::string_view text(buffer, result.ptr - buffer); // "d.ddd…e±xx"
    const auto e = text.find('e');
    Decimal d;
    d.digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    std::from_chars(
        exponentText.data() + (exponentText[0] == '+' ? 1 : 0), exponentText.data() + exponentText.size(), exponent);
    d.point = exponent + 1;
    return d;
}

// Keeps the first `keep` digits, rounding halves away from zero.
void roundTo(Decimal& d, int keep)
{
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    if (keep < 0) {
        d = {"0", 1};
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(0, 1, '1');
            ++d.point;
        }
    }
    if (d.digits.find_first_not_of('0') == std::string::npos)
        d = {"0", 1};
}

// The number in plain notation, never with an exponent: the integer part, and the fraction with
// exactly `decimals` digits.
std::string plainText(const Decimal& d, int decimals)
{
    std::string text;
    if (d.point <= 0)
        text = "0";
    for (int i = 0; i < d.point; ++i)
        text += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    if (decimals > 0) {
        text += '.';
        for (int i = d.point; i < d.point + decimals; ++i)
            text += i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    }
    return text;
}

bool isZero(const Decimal& d)
{
    return d.digits == "0";
}

// x in fixed notation: rounded to `significant` digits, then to `decimals` decimals.
std::string fixedText(long double x, int significant, int decimals)
{
    Decimal d = decimalOf(x);
    roundTo(d, significant);
    roundTo(d, d.point + decimals);
    return (x < 0 && !isZero(d) ? "-" : "") + plainText(d, decimals);
}

long double parseNumber(std::string text)
{
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    long double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string groupThousands(const std::string& integer)
{
    std::string grouped;
    const int size = static_cast<int>(integer.size());
    for (int i = 0; i < size; ++i) {
        if (i > 0 && (size - i) % 3 == 0)
            grouped += ',';
        grouped += integer[i];
    }
    return grouped;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The run of digits starting at i; returns its end.
std::size_t skipDigits(std::string_view text, std::size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

} // namespace

std::string FormatEditNumber(long double x, int decimals, const EditNumberStyle& style)
{
    Decimal d = decimalOf(x);
    roundTo(d, d.point + decimals);
    std::string text = plainText(d, decimals);
    if (style.comma) {
        const auto point = text.find('.');
        const std::string integer = text.substr(0, point);
        text = groupThousands(integer) + (point == std::string::npos ? std::string() : text.substr(point));
    } else if (style.zeroFormat) {
        std::string integer = plainText(d, 0);
        if (static_cast<int>(integer.size()) < style.maxDigits)
            integer.insert(0, style.maxDigits - integer.size(), '0');
        text = integer;
    }
    return text;
}

int EditNumberDecimals(long double x)
{
    Decimal d = decimalOf(x);
    roundTo(d, kShortDigits);
    const auto last = d.digits.find_last_not_of('0');
    const int used = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    return std::max(0, used - d.point);
}

long double RoundEditNumber(long double x, int decimals)
{
    return parseNumber(fixedText(x, kShortDigits, decimals));
}

long double DropLastEditDecimal(long double x, int decimals)
{
    std::string text = fixedText(x, kShortDigits, decimals);
    text.pop_back();
    return parseNumber(text);
}

std::optional<EditNumberText> ParseEditNumber(std::string_view text, std::string_view leading)
{
    EditNumberText number;
    if (text.starts_with('-')) {
        number.negative = true;
        text.remove_prefix(1);
    }
    if (!leading.empty() && text.starts_with(leading))
        text.remove_prefix(leading.size());

    // The integer digits: plain, or grouped as 1 to 3 digits followed by groups of ",ddd".
    std::string integer;
    std::size_t i = skipDigits(text, 0);
    integer.append(text.substr(0, i));
    if (i < text.size() && text[i] == ',') {
        if (i < 1 || i > 3)
            return std::nullopt;
        while (i < text.size() && text[i] == ',') {
            const std::size_t end = skipDigits(text, i + 1);
            if (end - i - 1 != 3)
                return std::nullopt;
            integer.append(text.substr(i + 1, 3));
            i = end;
        }
    }
    std::string_view decimals;
    if (i < text.size() && text[i] == '.') {
        number.point = true;
        const std::size_t end = skipDigits(text, i + 1);
        decimals = text.substr(i + 1, end - i - 1);
        i = end;
    }
    if (i != text.size() || (integer.empty() && decimals.empty()))
        return std::nullopt;

    for (const char c : integer)
        number.value = number.value * 10 + (c - '0');
    long double scale = 1;
    for (const char c : decimals) {
        scale *= 0.1L;
        number.value += (c - '0') * scale;
    }
    number.decimals = static_cast<int>(decimals.size());
    return number;
}

} // namespace rivola
