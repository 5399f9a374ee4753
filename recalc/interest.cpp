#include "recalc/interest.h"

#include "recalc/daynumber.h"

#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

using Int128 = __int128;

// balance x rate carries a factor 10^8 over yen x percent.
constexpr Int128 ProductScale = Int128(AmountScale) * 10000;

// x / d for the denominators every method uses, with d a constant so that the division becomes a
// multiplication; truncates toward zero like any other division.
std::int64_t divideByScaledDenominator(std::int64_t x, std::int64_t denominator)
{
    constexpr std::int64_t scale = static_cast<std::int64_t>(ProductScale);
    switch (denominator) {
    case 36500:
        return x / (36500 * scale);
    case 36600:
        return x / (36600 * scale);
    case 1200:
        return x / (1200 * scale);
    default:
        return x / (denominator * scale);
    }
}

// trunc(q x multiplier / (denominator x 10^8)). The product is formed in 64 or 128 bits when it
// fits (nearly always); otherwise q = a x divisor + r, and both a x multiplier and
// trunc(r x multiplier / divisor) carry the sign of q, so their sum truncates the exact quotient
// toward zero.
Int128 mulDivTrunc(Int128 q, Int128 multiplier, Int128 denominator)
{
    constexpr Int128 max64 = std::numeric_limits<std::int64_t>::max();
    std::int64_t product64 = 0;
    if (q >= -max64 && q <= max64 && multiplier >= -max64 && multiplier <= max64 && denominator <= 10000000000LL
        && !__builtin_mul_overflow(static_cast<std::int64_t>(q), static_cast<std::int64_t>(multiplier), &product64))
        return divideByScaledDenominator(product64, static_cast<std::int64_t>(denominator));
    const Int128 divisor = denominator * ProductScale;
    Int128 product = 0;
    if (!__builtin_mul_overflow(q, multiplier, &product))
        return product / divisor;
    const Int128 a = q / divisor;
    const Int128 r = q % divisor;
    Int128 head = 0;
    if (__builtin_mul_overflow(a, multiplier, &head))
        throw std::overflow_error("interest out of range");
    return head + r * multiplier / divisor;
}

std::int64_t toYen(Int128 value)
{
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("interest out of range");
    return static_cast<std::int64_t>(value);
}

int yearDenominator(int year)
{
    return IsLeapYear(year) ? 36600 : 36500;
}

// Days from `from` to the same month and day of the next year; a start on 29 February runs to
// 28 February of the next year (the corresponding day is missing, so the month's last day ends it).
int daysToAnniversary(DayNumber from)
{
    const YearMonthDay start = YmdFromDayNumber(from);
    const int day = start.month == 2 && start.day == 29 && !IsLeapYear(start.year + 1) ? 28 : start.day;
    return DayNumberFromYmd(start.year + 1, start.month, day) - from;
}

// Method 3: the whole period takes 366 days when a 29 February lies within it. Only the years of
// the two ends are examined, the end's year only when the start's year is not a leap year.
int denominatorByLeapDayInPeriod(DayNumber from, DayNumber end)
{
    const int y1 = YmdFromDayNumber(from).year;
    const int y2 = YmdFromDayNumber(end).year;
    if (IsLeapYear(y1)) {
        const DayNumber leapDay = DayNumberFromYmd(y1, 2, 29);
        return from <= leapDay && leapDay <= end ? 36600 : 36500;
    }
    if (IsLeapYear(y2))
        return DayNumberFromYmd(y2, 2, 29) <= end ? 36600 : 36500;
    return 36500;
}

} // namespace

std::string ThreeYearWarningText()
{
    return reinterpret_cast<const char*>(u8"３年間にまたがる計算はできません。");
}

std::int64_t InterestForPeriod(int method, std::int64_t balance, std::int64_t rate, std::int64_t days, DayNumber from,
    DayNumber to, const WarningHandler& onWarning)
{
    if (method < 0 || method > 5)
        throw std::invalid_argument("day-count method outside 0..5");

    const Int128 q = Int128(balance) * rate; // yen x percent x 10^8; |q| < 2^126
    const std::int64_t wholeDays = days / DayScale;
    // Interest over whole days at a year of `denominator` / 100 days.
    const auto byDays
        = [&](Int128 numeratorDays, Int128 denominator) { return toYen(mulDivTrunc(q, numeratorDays, denominator)); };

    switch (method) {
    case 0:
        return byDays(wholeDays, 36500);
    case 1: {
        const DayNumber end = static_cast<DayNumber>(from + wholeDays);
        const int y1 = YearOf(from);
        const DayNumber yearEnd = DayNumberFromYmd(y1, 12, 31);
        const DayNumber yearStart = yearEnd - (IsLeapYear(y1) ? 365 : 364);
        if (end >= yearStart && end <= yearEnd)
            return byDays(wholeDays, yearDenominator(y1));
        const int y2 = y1 + 1;
        if (end > yearEnd && end <= DayNumberFromYmd(y2, 12, 31)) {
            // Split at the year end, add both parts exactly, truncate once.
            const std::int64_t d1 = yearEnd - from;
            const std::int64_t d2 = wholeDays - d1;
            const Int128 den1 = yearDenominator(y1);
            const Int128 den2 = yearDenominator(y2);
            return byDays(Int128(d1) * den2 + Int128(d2) * den1, den1 * den2);
        }
        if (onWarning)
            onWarning(ThreeYearWarningText());
        return 0;
    }
    case 2:
        return byDays(wholeDays, Int128(100) * daysToAnniversary(from));
    case 3:
        return byDays(wholeDays, denominatorByLeapDayInPeriod(from, static_cast<DayNumber>(from + wholeDays)));
    default: { // 4 and 5 compute alike
        const YearMonthDay start = YmdFromDayNumber(from);
        if (to - from == DaysInMonth(start.year, start.month))
            return toYen(mulDivTrunc(q, 1, 1200));
        return byDays(wholeDays, 36500);
    }
    }
}

} // namespace rivola
