#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace rivola {
namespace {

TEST(DayNumberTest, AnchorsOfTheDayCount)
{
    // Day numbers of the date-time values the tables store; after February 1900 they equal the
    // spreadsheet serials (2008-04-01 is 39539).
    struct Case {
        int year, month, day;
        DayNumber number;
        int dayOfWeek;
    } const cases[] = {
        {1899, 12, 30, 0, 7},
        {1899, 12, 29, -1, 6},
        {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},
        {2008, 4, 1, 39539, 3},
        {2008, 5, 6, 39574, 3},
        {2000, 2, 29, 36585, 3},
        {2019, 5, 1, 43586, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayNumberFromYmd(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(YmdFromDayNumber(c.number), (YearMonthDay {c.year, c.month, c.day})) << c.number;
        EXPECT_EQ(DayOfWeek(c.number), c.dayOfWeek) << c.number;
    }
}

TEST(DayNumberTest, EveryDayFrom1600To2400FollowsTheDayBefore)
{
    const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    DayNumber number = DayNumberFromYmd(1600, 1, 1);
    int weekday = DayOfWeek(number);
    for (int year = 1600; year <= 2400; ++year) {
        EXPECT_EQ(IsLeapYear(year), leap(year)) << year;
        for (int month = 1; month <= 12; ++month) {
            const int length = month == 2 && leap(year) ? 29 : lengths[month - 1];
            ASSERT_EQ(DaysInMonth(year, month), length) << year << "-" << month;
            for (int day = 1; day <= length; ++day, ++number) {
                ASSERT_EQ(DayNumberFromYmd(year, month, day), number) << year << "-" << month << "-" << day;
                ASSERT_EQ(YmdFromDayNumber(number), (YearMonthDay {year, month, day})) << number;
                ASSERT_EQ(DayOfWeek(number), weekday) << number;
                weekday = weekday % 7 + 1;
            }
            EXPECT_FALSE(IsValidYmd(year, month, length + 1));
        }
    }
    EXPECT_FALSE(IsValidYmd(2008, 13, 1));
    EXPECT_FALSE(IsValidYmd(2008, 0, 1));
    EXPECT_FALSE(IsValidYmd(2008, 1, 0));
}

TEST(DayNumberTest, FarDaysRoundTripAndFollowEachOther)
{
    const DayNumber days[] = {std::numeric_limits<DayNumber>::min(), -12699423, -12673854, -12673853, -12673852,
        -1000000, 2958465, 999999999, 1000000000, 1000000001, std::numeric_limits<DayNumber>::max() - 1};
    for (const DayNumber day : days) {
        const YearMonthDay ymd = YmdFromDayNumber(day);
        ASSERT_TRUE(IsValidYmd(ymd.year, ymd.month, ymd.day)) << day;
        EXPECT_EQ(DayNumberFromYmd(ymd.year, ymd.month, ymd.day), day) << day;
        const YearMonthDay next = YmdFromDayNumber(day + 1);
        const bool monthEnd = ymd.day == DaysInMonth(ymd.year, ymd.month);
        const YearMonthDay expected = !monthEnd ? YearMonthDay {ymd.year, ymd.month, ymd.day + 1}
            : ymd.month < 12                    ? YearMonthDay {ymd.year, ymd.month + 1, 1}
                                                : YearMonthDay {ymd.year + 1, 1, 1};
        EXPECT_EQ(next, expected) << day;
        EXPECT_EQ(DayOfWeek(day + 1), DayOfWeek(day) % 7 + 1) << day;
    }
    EXPECT_EQ(YmdFromDayNumber(2958465), (YearMonthDay {9999, 12, 31}));
}

TEST(DayNumberTest, AddMonthsKeepsTheDayOrTakesTheMonthsLastDay)
{
    struct Case {
        YearMonthDay from;
        int months;
        YearMonthDay expected;
    } const cases[] = {
        {{2008, 1, 31}, 1, {2008, 2, 29}}, // leap year
        {{2009, 1, 31}, 1, {2009, 2, 28}},
        {{2008, 1, 31}, 3, {2008, 4, 30}},
        {{2008, 1, 31}, 2, {2008, 3, 31}}, // counted from the 31st, not from 29 February
        {{2008, 12, 15}, 1, {2009, 1, 15}},
        {{2008, 2, 29}, 12, {2009, 2, 28}},
        {{2008, 3, 31}, -1, {2008, 2, 29}},
        {{2009, 1, 10}, -13, {2007, 12, 10}},
        {{2008, 5, 25}, 0, {2008, 5, 25}},
    };
    for (const Case& c : cases) {
        const DayNumber from = DayNumberFromYmd(c.from.year, c.from.month, c.from.day);
        EXPECT_EQ(YmdFromDayNumber(AddMonths(from, c.months)), c.expected)
            << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.months;
    }
    EXPECT_EQ(EndOfMonth(DayNumberFromYmd(2008, 2, 1)), DayNumberFromYmd(2008, 2, 29));
    EXPECT_EQ(EndOfMonth(DayNumberFromYmd(2100, 2, 28)), DayNumberFromYmd(2100, 2, 28));
    EXPECT_EQ(EndOfMonth(DayNumberFromYmd(2008, 12, 31)), DayNumberFromYmd(2008, 12, 31));
}

TEST(DayNumberTest, ReadIsoDateTakesExactlyYearMonthDay)
{
    struct Case {
        const char* text;
        bool shaped;
        bool valid;
        DayNumber day;
    } const cases[] = {
        {"2008-05-06", true, true, 39574},
        {"0001-01-01", true, true, DayNumberFromYmd(1, 1, 1)},
        {"2009-02-29", true, false, 0},
        {"2008-13-01", true, false, 0},
        {"2008-00-10", true, false, 0},
        {"2008-5-6", false, false, 0},
        {"2008/05/06", false, false, 0},
        {"2008-05-06 ", false, false, 0},
        {"+008-05-06", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        const IsoDate date = ReadIsoDate(c.text);
        EXPECT_EQ(date.shaped, c.shaped) << c.text;
        EXPECT_EQ(date.valid, c.valid) << c.text;
        EXPECT_EQ(date.day, c.day) << c.text;
    }
}

} // namespace
} // namespace rivola
