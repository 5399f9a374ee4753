#include "recalc/displayformat.h"

#include "recalc/daynumber.h"

#include <stdexcept>

namespace rivola {
namespace {

using UInt128 = unsigned __int128;

UInt128 powerOfTen(int exponent)
{
    UInt128 value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

void appendUnsigned(std::string& out, UInt128 value, int minDigits)
{
    char digits[48];
    int count = 0;
    while (value > 0) {
        digits[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
    while (count < minDigits)
        digits[count++] = '0';
    while (count > 0)
        out += digits[--count];
}

// Reads a quoted literal starting at pattern[i] (the quote), appends its text, returns the index
// after the closing quote (or the end).
std::size_t appendQuoted(std::string_view pattern, std::size_t i, std::string& out)
{
    const char quote = pattern[i];
    const std::size_t close = pattern.find(quote, i + 1);
    const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
    out.append(pattern.substr(i + 1, end - i - 1));
    return close == std::string_view::npos ? pattern.size() : close + 1;
}

struct NumberPattern {
    std::string prefix;
    std::string suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;

    explicit NumberPattern(std::string_view pattern)
    {
        enum { Before, Digits, After } part = Before;
        bool afterPoint = false;
        bool anyPlaceholder = false;
        for (std::size_t i = 0; i < pattern.size();) {
            const char c = pattern[i];
            if (c == ';')
                throw std::invalid_argument("number pattern sections are not supported");
            if (c == '"' || c == '\'') {
                if (part == Digits)
                    part = After;
                i = appendQuoted(pattern, i, part == Before ? prefix : suffix);
                continue;
            }
            const bool numeric = c == '#' || c == '0' || c == '.' || (c == ',' && part == Digits);
            if (numeric && part != After) {
                part = Digits;
                if (c == '.') {
                    afterPoint = true;
                } else if (c == ',') {
                    grouping = true;
                } else {
                    anyPlaceholder = true;
                    if (afterPoint) {
                        ++maxDecimals;
                        if (c == '0')
                            minDecimals = maxDecimals;
                    } else if (c == '0') {
                        ++minIntegerDigits;
                    }
                }
            } else {
                if (part == Digits)
                    part = After;
                (part == Before ? prefix : suffix).push_back(c);
            }
            ++i;
        }
        if (!anyPlaceholder)
            throw std::invalid_argument("number pattern without a digit placeholder");
    }

    std::string format(std::int64_t fixed, int scale) const
    {
        if (scale < 0 || scale > 30)
            throw std::invalid_argument("scale outside 0..30");
        const bool negative = fixed < 0;
        UInt128 magnitude = negative ? UInt128(-(fixed + 1)) + 1 : UInt128(fixed);
        if (scale > maxDecimals) {
            const UInt128 divisor = powerOfTen(scale - maxDecimals);
            const UInt128 remainder = magnitude % divisor;
            magnitude /= divisor;
            if (remainder * 2 >= divisor)
                ++magnitude; // half away from zero
        } else {
            magnitude *= powerOfTen(maxDecimals - scale);
        }
        const UInt128 unit = powerOfTen(maxDecimals);
        const UInt128 integerPart = magnitude / unit;
        UInt128 fraction = magnitude % unit;
        int decimals = maxDecimals;
        while (decimals > minDecimals && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }

        std::string out;
        out.reserve(prefix.size() + suffix.size() + 32);
        if (negative && magnitude != 0)
            out += '-';
        out += prefix;
        std::string integerDigits;
        appendUnsigned(integerDigits, integerPart, minIntegerDigits);
        if (grouping) {
            const std::size_t count = integerDigits.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (i != 0 && (count - i) % 3 == 0)
                    out += ',';
                out += integerDigits[i];
            }
        } else {
            out += integerDigits;
        }
        if (decimals > 0) {
            out += '.';
            appendUnsigned(out, fraction, decimals);
        }
        out += suffix;
        return out;
    }
};

struct Era {
    DayNumber start;
    int startYear;
    std::string_view name;
    std::string_view initial;
};

const Era* eraOf(DayNumber day)
{
    static const Era eras[] = {
        {DayNumberFromYmd(2019, 5, 1), 2019, U8(u8"令和"), U8(u8"令")},
        {DayNumberFromYmd(1989, 1, 8), 1989, U8(u8"平成"), U8(u8"平")},
        {DayNumberFromYmd(1926, 12, 25), 1926, U8(u8"昭和"), U8(u8"昭")},
        {DayNumberFromYmd(1912, 7, 30), 1912, U8(u8"大正"), U8(u8"大")},
        {DayNumberFromYmd(1868, 1, 1), 1868, U8(u8"明治"), U8(u8"明")},
    };
    for (const Era& era : eras) {
        if (day >= era.start)
            return &era;
    }
    return nullptr;
}

std::string_view shortWeekday(int dayOfWeek)
{
    static const std::string_view names[]
        = {U8(u8"日"), U8(u8"月"), U8(u8"火"), U8(u8"水"), U8(u8"木"), U8(u8"金"), U8(u8"土")};
    return names[dayOfWeek - 1];
}

void appendNumber(std::string& out, int value, int minDigits)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    appendUnsigned(out, UInt128(value), minDigits);
}

} // namespace

std::string FormatNumber(std::string_view pattern, std::int64_t fixed, int scale)
{
    return NumberPattern(pattern).format(fixed, scale);
}

std::string FormatDate(std::string_view pattern, DayNumber day)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    std::string out;
    out.reserve(pattern.size() + 8);
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            i = appendQuoted(pattern, i, out);
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
        case 'y':
            if (run <= 2)
                appendNumber(out, ((ymd.year % 100) + 100) % 100, 2);
            else
                appendNumber(out, ymd.year, 4);
            break;
        case 'm':
            appendNumber(out, ymd.month, run >= 2 ? 2 : 1);
            if (run >= 3)
                out += U8(u8"月");
            break;
        case 'd':
        case 'a':
            if (c == 'd' && run <= 2) {
                appendNumber(out, ymd.day, static_cast<int>(run));
            } else if (c == 'a' && run < 3) {
                out.append(run, c);
            } else {
                out += shortWeekday(DayOfWeek(day));
                if (run >= 4)
                    out += U8(u8"曜日");
            }
            break;
        case 'g': {
            const Era* era = eraOf(day);
            if (era)
                out += run == 1 ? era->initial : era->name;
            break;
        }
        case 'e': {
            const Era* era = eraOf(day);
            appendNumber(out, era ? ymd.year - era->startYear + 1 : ymd.year, run >= 2 ? 2 : 1);
            break;
        }
        default:
            out.append(pattern.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::string FormatAmount(std::int64_t yen)
{
    static const NumberPattern pattern("#,##0");
    return pattern.format(yen, 0);
}

std::string FormatCount(std::int64_t value)
{
    static const NumberPattern pattern("#0");
    return pattern.format(value, 0);
}

std::string FormatRate(std::int64_t rate)
{
    static const NumberPattern pattern("#0.000");
    return pattern.format(rate, 4);
}

std::string FormatRatePercent(std::int64_t rate)
{
    static const NumberPattern pattern("##0.000%");
    return pattern.format(rate, 4);
}

std::string FormatTableDate(DayNumber day, bool useWesternDates)
{
    return FormatDate(useWesternDates ? "yy/mm/dd" : "gee/mm/dd", day);
}

} // namespace rivola
