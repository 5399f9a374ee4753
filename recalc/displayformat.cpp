#include "recalc/displayformat.h"

#include <cstring>

#include "recalc/daynumber.h"
#include "recalc/era.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

using UInt128 = unsigned __int128;

std::uint64_t powerOfTen64(int exponent)
{
    std::uint64_t value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

void appendUnsigned(std::string& out, std::uint64_t value, int minDigits)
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
        if (scale < 0 || scale > 18)
            throw std::invalid_argument("scale outside 0..18");
        const bool negative = fixed < 0;
        UInt128 magnitude = negative ? UInt128(-(fixed + 1)) + 1 : UInt128(fixed);
        if (scale > maxDecimals) {
            const std::uint64_t divisor = powerOfTen64(scale - maxDecimals);
            const auto narrow = static_cast<std::uint64_t>(magnitude); // |int64| fits 64 bits
            magnitude = narrow / divisor;
            if ((narrow % divisor) * 2 >= divisor)
                ++magnitude; // half away from zero
        } else {
            magnitude *= powerOfTen64(maxDecimals - scale);
        }
        // 64-bit arithmetic whenever the value allows, as it nearly always does.
        const std::uint64_t unit = powerOfTen64(maxDecimals);
        const bool narrow = magnitude <= std::numeric_limits<std::uint64_t>::max();
        const UInt128 integerPart = narrow ? UInt128(static_cast<std::uint64_t>(magnitude) / unit) : magnitude / unit;
        auto fraction
            = narrow ? static_cast<std::uint64_t>(magnitude) % unit : static_cast<std::uint64_t>(magnitude % unit);
        int decimals = maxDecimals;
        while (decimals > minDecimals && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }

        // The integer digits with their group separators, written backwards.
        char integerText[64];
        int length = 0;
        const auto writeDigits = [&](auto rest) {
            for (int count = 0; rest > 0 || count < minIntegerDigits; ++count) {
                if (grouping && count > 0 && count % 3 == 0)
                    integerText[length++] = ',';
                integerText[length++] = static_cast<char>('0' + static_cast<int>(rest % 10));
                rest /= 10;
            }
        };
        if (integerPart <= std::numeric_limits<std::uint64_t>::max())
            writeDigits(static_cast<std::uint64_t>(integerPart));
        else
            writeDigits(integerPart);

        const bool minus = negative && magnitude != 0;
        std::string out(static_cast<std::size_t>(minus) + prefix.size() + static_cast<std::size_t>(length)
                + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0) + suffix.size(),
            '\0');
        char* p = out.data();
        if (minus)
            *p++ = '-';
        p = std::copy(prefix.begin(), prefix.end(), p);
        while (length > 0)
            *p++ = integerText[--length];
        if (decimals > 0) {
            *p++ = '.';
            for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
                p[i] = static_cast<char>('0' + fraction % 10);
            p += decimals;
        }
        std::copy(suffix.begin(), suffix.end(), p);
        return out;
    }
};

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
    appendUnsigned(out, static_cast<std::uint64_t>(value), minDigits);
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
            const JapaneseEra* era = EraOf(day);
            if (era)
                out += run == 1 ? era->initial : era->name;
            break;
        }
        case 'e': {
            const JapaneseEra* era = EraOf(day);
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

// The fixed patterns of the tables are written directly; they give what FormatNumber gives for
// their pattern texts (the tests hold the two together).
namespace {

// Digits of value, backwards from end, with "," every three when grouped; returns the first char.
char* writeBackwards(char* end, std::uint64_t value, bool grouped, int minDigits = 1)
{
    char* p = end;
    for (int count = 0; value > 0 || count < minDigits; ++count) {
        if (grouped && count > 0 && count % 3 == 0)
            *--p = ',';
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p;
}

std::uint64_t magnitudeOf(std::int64_t value)
{
    return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

char* writeInteger(char* out, std::int64_t value, bool grouped)
{
    char text[kMaxCellChars];
    char* end = text + sizeof text;
    char* p = writeBackwards(end, magnitudeOf(value), grouped);
    if (value < 0)
        *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return out + length;
}

// Percent x 10,000 with three decimals, the fourth rounded half away from zero.
char* writeRate(char* out, std::int64_t rate, bool percentSign)
{
    std::uint64_t thousandths = magnitudeOf(rate) / 10;
    if (magnitudeOf(rate) % 10 >= 5)
        ++thousandths;
    char text[kMaxCellChars];
    char* end = text + sizeof text;
    char* p = end;
    if (percentSign)
        *--p = '%';
    p = writeBackwards(p, thousandths % 1000, false, 3);
    *--p = '.';
    p = writeBackwards(p, thousandths / 1000, false);
    if (rate < 0 && thousandths != 0)
        *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return out + length;
}

template <typename Writer> std::string textOf(Writer write)
{
    char text[kMaxCellChars];
    return std::string(text, write(text));
}

} // namespace

char* WriteAmount(char* out, std::int64_t yen)
{
    return writeInteger(out, yen, true);
}

char* WriteCount(char* out, std::int64_t value)
{
    return writeInteger(out, value, false);
}

char* WriteRate(char* out, std::int64_t rate)
{
    return writeRate(out, rate, false);
}

std::string FormatAmount(std::int64_t yen)
{
    return textOf([yen](char* out) { return WriteAmount(out, yen); });
}

std::string FormatCount(std::int64_t value)
{
    return textOf([value](char* out) { return WriteCount(out, value); });
}

std::string FormatRate(std::int64_t rate)
{
    return textOf([rate](char* out) { return WriteRate(out, rate); });
}

std::string FormatRatePercent(std::int64_t rate)
{
    return textOf([rate](char* out) { return writeRate(out, rate, true); });
}

// "yy/mm/dd" or "gee/mm/dd" without reading a pattern: the result tables show one per row.
std::string FormatFieldDate(DayNumber day, bool useWesternDates)
{
    return FormatDate(U8(useWesternDates ? u8"yyyy\"年\"mm\"月\"dd\"日\"" : u8"gggee\"年\"mm\"月\"dd\"日\""), day);
}

std::string FormatTableDate(DayNumber day, bool useWesternDates)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    const JapaneseEra* era = useWesternDates ? nullptr : EraOf(day);
    const int year = era ? ymd.year - era->startYear + 1 : ((ymd.year % 100) + 100) % 100;
    if ((!useWesternDates && !era) || year >= 100)
        return FormatDate(useWesternDates ? "yy/mm/dd" : "gee/mm/dd", day);
    char text[8] = {0, 0, '/', 0, 0, '/', 0, 0};
    const auto put2 = [&](int at, int value) {
        text[at] = static_cast<char>('0' + value / 10 % 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    put2(0, year);
    put2(3, ymd.month);
    put2(6, ymd.day);
    std::string out;
    if (era) {
        out.reserve(era->initial.size() + sizeof text);
        out += era->initial;
    }
    out.append(text, sizeof text);
    return out;
}

} // namespace rivola
