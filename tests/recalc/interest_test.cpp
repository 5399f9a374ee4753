#include "recalc/interest.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivola {
namespace {

DayNumber ymd(int year, int month, int day)
{
    return DayNumberFromYmd(year, month, day);
}

struct Period {
    const char* name;
    int method;
    std::int64_t balanceYen;
    std::int64_t rate; // percent x 10,000
    DayNumber from;
    DayNumber to;
    std::int64_t days; // whole days; the borrowing-day period has 1 with from = to
    std::int64_t expected;
};

void checkPeriods(const std::vector<Period>& periods)
{
    for (const Period& p : periods) {
        std::vector<std::string> warnings;
        const std::int64_t interest = InterestForPeriod(p.method, p.balanceYen * AmountScale, p.rate, p.days * DayScale,
            p.from, p.to, [&](const std::string& text) { warnings.push_back(text); });
        EXPECT_EQ(interest, p.expected) << p.name << " (method " << p.method << ")";
        EXPECT_TRUE(warnings.empty()) << p.name;
    }
}

// The worked examples: 100,000 yen at 18 %.
TEST(InterestForPeriodTest, WorkedExamples)
{
    checkPeriods({
        {"30 days", 0, 100000, 180000, ymd(2009, 4, 1), ymd(2009, 5, 1), 30, 1479},
        {"365 days", 0, 100000, 180000, ymd(2009, 4, 1), ymd(2010, 4, 1), 365, 18000},
        {"across the year end into a leap year", 1, 100000, 180000, ymd(2007, 12, 20), ymd(2008, 1, 10), 21, 1034},
        {"one month", 4, 100000, 180000, ymd(2009, 1, 15), ymd(2009, 2, 15), 31, 1500},
        {"one month", 5, 100000, 180000, ymd(2009, 1, 15), ymd(2009, 2, 15), 31, 1500},
        {"28 days against a 31-day month", 4, 100000, 180000, ymd(2009, 1, 31), ymd(2009, 2, 28), 28, 1380},
        {"28 days against a 31-day month", 5, 100000, 180000, ymd(2009, 1, 31), ymd(2009, 2, 28), 28, 1380},
    });
}

// 1,000,000 yen at 18 %: 30 days are 14,794 over 365 days and 14,754 over 366; one day 493 / 491.
TEST(InterestForPeriodTest, YearLengthOfEachMethod)
{
    const std::int64_t b = 1000000;
    const std::int64_t r = 180000;
    checkPeriods({
        {"leap year, method 0 stays at 365", 0, b, r, ymd(2008, 3, 1), ymd(2008, 3, 31), 30, 14794},
        {"within a leap year", 1, b, r, ymd(2008, 3, 1), ymd(2008, 3, 31), 30, 14754},
        {"within a common year", 1, b, r, ymd(2009, 3, 1), ymd(2009, 3, 31), 30, 14794},
        {"borrowing day on 31 December falls into the next year", 1, b, r, ymd(2007, 12, 31), ymd(2007, 12, 31), 1,
            491},
        {"borrowing day on 31 December of a leap year", 1, b, r, ymd(2008, 12, 31), ymd(2008, 12, 31), 1, 493},
        {"from 31 December: all in the next year", 1, b, r, ymd(2007, 12, 31), ymd(2008, 1, 30), 30, 14754},
        {"year starting 1 March 2007 holds 29 February", 2, b, r, ymd(2007, 3, 1), ymd(2007, 3, 31), 30, 14754},
        {"year starting 1 March 2008 does not", 2, b, r, ymd(2008, 3, 1), ymd(2008, 3, 31), 30, 14794},
        {"year starting 28 February 2008 holds it", 2, b, r, ymd(2008, 2, 28), ymd(2008, 3, 29), 30, 14754},
        {"year starting 29 February ends 28 February", 2, b, r, ymd(2008, 2, 29), ymd(2008, 3, 30), 30, 14794},
        {"year starting 28 February 2007 ends before 29 February", 2, b, r, ymd(2007, 2, 28), ymd(2007, 3, 30), 30,
            14794},
        {"period ending on 29 February", 3, b, r, ymd(2008, 2, 1), ymd(2008, 2, 29), 28, 13770},
        {"period starting on 29 February", 3, b, r, ymd(2008, 2, 29), ymd(2008, 3, 29), 29, 14262},
        {"across the year end before a leap day", 3, b, r, ymd(2007, 12, 20), ymd(2008, 1, 10), 21, 10356},
        {"borrowing day reaching 29 February", 3, b, r, ymd(2008, 2, 28), ymd(2008, 2, 28), 1, 491},
        {"borrowing day on 29 February", 3, b, r, ymd(2008, 2, 29), ymd(2008, 2, 29), 1, 491},
        {"after 29 February of a leap year", 3, b, r, ymd(2008, 3, 1), ymd(2008, 3, 31), 30, 14794},
        {"from a leap year after its 29 February into a later leap year", 3, b, r, ymd(2008, 3, 1), ymd(2012, 3, 1),
            1461, 720493},
        {"from a common year over the next leap day", 3, b, r, ymd(2007, 3, 1), ymd(2008, 3, 1), 366, 180000},
        {"from a common year to before the next leap day", 3, b, r, ymd(2007, 3, 1), ymd(2008, 2, 28), 364, 179506},
    });
}

TEST(InterestForPeriodTest, MonthlyMethodsCountExactMonthsOnly)
{
    const std::int64_t b = 1000000;
    const std::int64_t r = 180000;
    for (const int method : {4, 5}) {
        checkPeriods({
            {"10 February to 10 March of a common year", method, b, r, ymd(2009, 2, 10), ymd(2009, 3, 10), 28, 15000},
            {"10 February to 10 March of a leap year", method, b, r, ymd(2008, 2, 10), ymd(2008, 3, 10), 29, 15000},
            {"30 days from a 31-day month", method, b, r, ymd(2009, 3, 1), ymd(2009, 3, 31), 30, 14794},
            {"two months", method, b, r, ymd(2009, 1, 15), ymd(2009, 3, 15), 59, 29095},
            {"borrowing day", method, b, r, ymd(2009, 1, 15), ymd(2009, 1, 15), 1, 493},
        });
    }
}

TEST(InterestForPeriodTest, ExactIntegerArithmeticTruncatedTowardZero)
{
    checkPeriods({
        {"an exact yen stays", 0, 100000, 182500, ymd(2009, 1, 1), ymd(2009, 1, 3), 2, 100},
        {"a result just below a yen", 0, 36499, 10000, ymd(2009, 1, 1), ymd(2009, 1, 2), 1, 0},
        {"a result of exactly one yen", 0, 36500, 10000, ymd(2009, 1, 1), ymd(2009, 1, 2), 1, 1},
        {"a balance of 70 trillion yen", 0, 70368744177664, 292000, ymd(2000, 1, 1), ymd(2009, 12, 29), 3650,
            205476732998778},
        {"two parts added before one truncation", 1, 999999999, 292000, ymd(2007, 12, 1), ymd(2008, 1, 31), 61,
            48732240},
        {"a negative balance truncates toward zero", 0, -100000, 180000, ymd(2009, 4, 1), ymd(2009, 5, 1), 30, -1479},
        {"a zero rate", 3, 100000, 0, ymd(2008, 2, 1), ymd(2008, 3, 1), 29, 0},
    });
}

TEST(InterestForPeriodTest, MethodOneRefusesThreeCalendarYears)
{
    struct Case {
        DayNumber from;
        DayNumber to;
    } const cases[] = {
        {ymd(2006, 12, 31), ymd(2008, 1, 1)},
        {ymd(2005, 6, 1), ymd(2009, 6, 1)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        EXPECT_EQ(InterestForPeriod(1, 100000 * AmountScale, 180000, (c.to - c.from) * DayScale, c.from, c.to,
                      [&](const std::string& text) { warnings.push_back(text); }),
            0);
        EXPECT_EQ(warnings, std::vector<std::string> {"３年間にまたがる計算はできません。"});
    }
    // Without a receiver the period still bears nothing.
    EXPECT_EQ(
        InterestForPeriod(1, 100000 * AmountScale, 180000, 367 * DayScale, ymd(2006, 12, 31), ymd(2008, 1, 2)), 0);
    // Two calendar years are fine.
    std::vector<std::string> warnings;
    InterestForPeriod(1, 100000 * AmountScale, 180000, 365 * DayScale, ymd(2007, 1, 1), ymd(2008, 1, 1),
        [&](const std::string& text) { warnings.push_back(text); });
    EXPECT_TRUE(warnings.empty());
}

TEST(InterestForPeriodTest, RefusesUnknownMethodsAndResultsBeyond64Bits)
{
    for (const int method : {-1, 6})
        EXPECT_THROW(InterestForPeriod(method, 100000 * AmountScale, 180000, DayScale, 1, 1), std::invalid_argument);
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(
        InterestForPeriod(0, huge, huge, 365 * DayScale, ymd(2008, 1, 1), ymd(2008, 12, 31)), std::overflow_error);
    // The largest product that still fits gives its exact quotient.
    EXPECT_EQ(InterestForPeriod(0, huge, 10000, 36500 * DayScale, 0, 36500), huge / AmountScale);
}

} // namespace
} // namespace rivola
