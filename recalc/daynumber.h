#pragma once

#include "recalc/casemodel.h"

#include <cstdint>
#include <string_view>

// Calendar arithmetic on day numbers (whole days since 30 December 1899, proleptic Gregorian).
// The conversions run on every interest period, so their common range is inline here: Neri and
// Schneider's 32-bit calendar arithmetic, counting from a day shifted 82 whole 400-year cycles
// back so that every day it accepts is a small unsigned number. Outside that range (more than
// 32,000 years away) the general conversions in daynumber.cpp take over.
namespace rivola {

struct YearMonthDay {
    int year = 0;
    int month = 0; // 1..12
    int day = 0; // 1..31

    friend bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

namespace detail {

constexpr int UnixEpochDay = 25569; // 1970-01-01
constexpr std::uint32_t ShiftCycles = 82;
constexpr std::uint32_t ShiftDays = 719468 + 146097 * ShiftCycles;
constexpr std::uint32_t ShiftYears = 400 * ShiftCycles;
constexpr long long FastFirstDay = -static_cast<long long>(ShiftDays) + UnixEpochDay + 1;
constexpr long long FastLastDay = 1000000000;
constexpr int FastFirstYear = -static_cast<int>(ShiftYears) + 1;
constexpr int FastLastYear = 2000000;

DayNumber GeneralDayNumberFromYmd(int year, int month, int day);
YearMonthDay GeneralYmdFromDayNumber(DayNumber day);

} // namespace detail

inline DayNumber DayNumberFromYmd(int year, int month, int day)
{
    using namespace detail;
    if (year < FastFirstYear || year > FastLastYear)
        return GeneralDayNumberFromYmd(year, month, day);
    // The year runs from 1 March, so that the leap day ends it.
    const std::uint32_t beforeMarch = month <= 2 ? 1 : 0;
    const std::uint32_t y = static_cast<std::uint32_t>(year + static_cast<int>(ShiftYears)) - beforeMarch;
    const std::uint32_t m = static_cast<std::uint32_t>(month) + (beforeMarch ? 12 : 0);
    const std::uint32_t century = y / 100;
    const std::uint32_t daysBeforeYear = 1461 * y / 4 - century + century / 4;
    const std::uint32_t daysBeforeMonth = (979 * m - 2919) / 32;
    const long long n = static_cast<long long>(daysBeforeYear) + daysBeforeMonth + day - 1;
    return static_cast<DayNumber>(n - ShiftDays + UnixEpochDay);
}

inline YearMonthDay YmdFromDayNumber(DayNumber day)
{
    using namespace detail;
    if (day < FastFirstDay || day > FastLastDay)
        return GeneralYmdFromDayNumber(day);
    const auto n = static_cast<std::uint32_t>(static_cast<long long>(day) - UnixEpochDay + ShiftDays);
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t dayOfCentury = n1 % 146097 / 4;
    const std::uint64_t p2 = std::uint64_t(2939745) * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4; // from 1 March
    const std::uint32_t n3 = 2141 * dayOfYear + 197913;
    const std::uint32_t month = n3 >> 16;
    const std::uint32_t dayOfMonth = (n3 & 0xFFFF) / 2141;
    const std::uint32_t january = dayOfYear >= 306 ? 1 : 0;
    return {static_cast<int>(100 * century + yearOfCentury - ShiftYears) + static_cast<int>(january),
        static_cast<int>(january ? month - 12 : month), static_cast<int>(dayOfMonth + 1)};
}

inline int YearOf(DayNumber day)
{
    return YmdFromDayNumber(day).year;
}

constexpr bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A two-digit year as the history grid reads it: 50 to 99 are 1950 to 1999, 00 to 49 are 2000 to 2049.
constexpr int YearOfTwoDigitYear(int yy)
{
    return yy >= 50 ? 1900 + yy : 2000 + yy;
}

int DaysInMonth(int year, int month);
bool IsValidYmd(int year, int month, int day);

// 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int DayOfWeek(DayNumber day);

// The same day of the month `months` months later (earlier when negative), or the last day of the
// target month when that day does not exist there (31 January plus one month is 28 or 29 February).
DayNumber AddMonths(DayNumber day, int months);

// The last day of the day's month.
DayNumber EndOfMonth(DayNumber day);

// A date written exactly "YYYY-MM-DD" (four-digit year). shaped is false for any other form of
// text; valid is false when the text has the form but names no date (2009-02-29).
struct IsoDate {
    bool shaped = false;
    bool valid = false;
    DayNumber day = 0;
};
IsoDate ReadIsoDate(std::string_view text);

} // namespace rivola
