#include "recalc/holidaycalendar.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace rivola {
namespace {

constexpr int Sunday = 1;

std::string keyOf(DayNumber day)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d", ymd.month, ymd.day);
    return text;
}

// Every day off of the year that is not a Sunday (every Sunday is one), as "mmdd".
std::set<std::string> weekdaysOffIn(int year)
{
    std::set<std::string> off;
    for (DayNumber day = DayNumberFromYmd(year, 1, 1); day <= DayNumberFromYmd(year, 12, 31); ++day) {
        if (DayOfWeek(day) != Sunday && IsDayOff(day))
            off.insert(keyOf(day));
    }
    return off;
}

// The Japanese holidays of each year with the substitute holidays and the days between two
// holidays, plus the days the table always keeps (2 and 3 January, 4 May, and 23 December up to
// 2018); Sundays left out.
TEST(HolidayCalendarTest, WholeYearsOfDaysOff)
{
    struct Year {
        int year;
        std::set<std::string> expected;
    } const years[] = {
        {1999,
            {"0101", "0102", "0115", "0211", "0322", "0429", "0503", "0504", "0505", "0720", "0915", "0923", "1011",
                "1103", "1123", "1223"}},
        {2008,
            {"0101", "0102", "0103", "0114", "0211", "0320", "0429", "0503", "0505", "0506", "0721", "0915", "0923",
                "1013", "1103", "1124", "1223"}},
        {2009,
            {"0101", "0102", "0103", "0112", "0211", "0320", "0429", "0504", "0505", "0506", "0720", "0921", "0922",
                "0923", "1012", "1103", "1123", "1223"}},
        {2015,
            {"0101", "0102", "0103", "0112", "0211", "0321", "0429", "0504", "0505", "0506", "0720", "0921", "0922",
                "0923", "1012", "1103", "1123", "1223"}},
        {2016,
            {"0101", "0102", "0111", "0211", "0321", "0429", "0503", "0504", "0505", "0718", "0811", "0919", "0922",
                "1010", "1103", "1123", "1223"}},
        {2019,
            {"0101", "0102", "0103", "0114", "0211", "0321", "0429", "0430", "0501", "0502", "0503", "0504", "0506",
                "0715", "0812", "0916", "0923", "1014", "1022", "1104", "1123"}},
        {2020,
            {"0101", "0102", "0103", "0113", "0211", "0224", "0320", "0429", "0504", "0505", "0506", "0723", "0724",
                "0810", "0921", "0922", "1103", "1123"}},
        {2021,
            {"0101", "0102", "0111", "0211", "0223", "0320", "0429", "0503", "0504", "0505", "0722", "0723", "0809",
                "0920", "0923", "1103", "1123"}},
        {2022,
            {"0101", "0103", "0110", "0211", "0223", "0321", "0429", "0503", "0504", "0505", "0718", "0811", "0919",
                "0923", "1010", "1103", "1123"}},
    };
    for (const Year& y : years) {
        const std::set<std::string> calculated = weekdaysOffIn(y.year);
        for (const std::string& day : calculated) {
            if (!y.expected.count(day))
                ADD_FAILURE() << y.year << day << " calculated but not expected";
        }
        for (const std::string& day : y.expected) {
            if (!calculated.count(day))
                ADD_FAILURE() << y.year << day << " expected but not calculated";
        }
    }
}

TEST(HolidayCalendarTest, TableOfTheYear)
{
    // Fixed days, then Coming of Age, Marine, Respect for the Aged and Sports Day, the equinoxes, 4 May.
    const std::vector<std::string> fixed
        = {"0101", "0102", "0103", "0211", "0429", "0503", "0505", "1103", "1123", "1223"};
    const auto tableWith = [&](std::vector<std::string> moving) {
        std::vector<std::string> table = fixed;
        table.insert(table.end(), moving.begin(), moving.end());
        table.push_back("0504");
        return table;
    };
    EXPECT_EQ(HolidayTable(2008), tableWith({"0114", "0721", "0915", "1013", "0320", "0923"}));
    EXPECT_EQ(HolidayTable(1999), tableWith({"0115", "0720", "0915", "1010", "0321", "0923"}));
    EXPECT_EQ(HolidayTable(2000), tableWith({"0110", "0720", "0915", "1009", "0320", "0923"}));
    EXPECT_EQ(HolidayTable(2002), tableWith({"0114", "0720", "0916", "1014", "0321", "0923"}));
    EXPECT_EQ(HolidayTable(2003), tableWith({"0113", "0721", "0915", "1013", "0321", "0923"}));
    EXPECT_EQ(HolidayTable(2007)[10], "0108");
}

TEST(HolidayCalendarTest, KindOfADay)
{
    struct Case {
        int year, month, day;
        bool substituteCheck;
        int kind;
    } const cases[] = {
        {2008, 5, 4, true, 1}, // table holiday on a Sunday
        {2008, 5, 6, true, 2}, // back over 5 May to 4 May, a Sunday holiday
        {2008, 5, 6, false, 0}, // no substitute without the check
        {2008, 5, 11, true, 3}, // plain Sunday
        {2008, 5, 7, true, 0},
        {2008, 11, 24, true, 2},
        {1999, 1, 4, true, 0}, // never a substitute, though 3 January 1999 is a Sunday
        {2009, 9, 22, true, 0}, // a day between holidays is no holiday of its own
        {2021, 8, 9, true, 2},
        {2019, 12, 23, true, 0},
        {2020, 2, 23, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HolidayKind(DayNumberFromYmd(c.year, c.month, c.day), c.substituteCheck), c.kind)
            << c.year << "-" << c.month << "-" << c.day << (c.substituteCheck ? " with" : " without") << " check";
    }
}

TEST(HolidayCalendarTest, FixedDaysAreOffEveryYearAndSaturdaysAreNot)
{
    for (int year = 1990; year <= 2015; ++year) {
        for (const auto& [month, day] : {std::pair {1, 2}, {1, 3}, {4, 29}, {5, 4}, {12, 23}})
            EXPECT_TRUE(IsDayOff(DayNumberFromYmd(year, month, day))) << year << "-" << month << "-" << day;
        EXPECT_FALSE(IsDayOff(DayNumberFromYmd(year, 1, 4)) && DayOfWeek(DayNumberFromYmd(year, 1, 4)) != Sunday)
            << year;
    }
    EXPECT_FALSE(IsDayOff(DayNumberFromYmd(2008, 5, 10))); // a Saturday
}

} // namespace
} // namespace rivola
