#include "recalc/daynumber.h"

namespace rivola {
namespace {

// Floor division for a positive divisor.
constexpr long long floorDiv(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int DaysInMonth(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
        return 29;
    return lengths[month - 1];
}

bool IsValidYmd(int year, int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DayOfWeek(DayNumber day)
{
    // Day 0, 30 December 1899, was a Saturday.
    return static_cast<int>(((static_cast<long long>(day) % 7) + 7 + 6) % 7) + 1;
}

DayNumber AddMonths(DayNumber day, int months)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    const long long monthIndex = static_cast<long long>(ymd.year) * 12 + (ymd.month - 1) + months;
    const int year = static_cast<int>(floorDiv(monthIndex, 12));
    const int month = static_cast<int>(monthIndex - static_cast<long long>(year) * 12) + 1;
    const int length = DaysInMonth(year, month);
    return DayNumberFromYmd(year, month, ymd.day < length ? ymd.day : length);
}

DayNumber EndOfMonth(DayNumber day)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    return DayNumberFromYmd(ymd.year, ymd.month, DaysInMonth(ymd.year, ymd.month));
}

IsoDate ReadIsoDate(std::string_view text)
{
    IsoDate date;
    const auto isDigit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    date.shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        date.shaped = date.shaped && isDigit(i);
    if (!date.shaped)
        return date;
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int dayOfMonth = number(8, 2);
    date.valid = IsValidYmd(year, month, dayOfMonth);
    if (date.valid)
        date.day = DayNumberFromYmd(year, month, dayOfMonth);
    return date;
}

namespace detail {

// Days from civil over the whole int range, with floor divisions; the year runs from 1 March.
DayNumber GeneralDayNumberFromYmd(int year, int month, int day)
{
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = floorDiv(y, 400);
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<DayNumber>(era * 146097 + dayOfEra - 719468 + UnixEpochDay);
}

YearMonthDay GeneralYmdFromDayNumber(DayNumber day)
{
    const long long z = static_cast<long long>(day) - UnixEpochDay + 719468;
    const long long era = floorDiv(z, 146097);
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int d = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yearOfEra + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d};
}

} // namespace detail
} // namespace rivola
