/*
 * Checks the conversions between a stored percent (a double) and a fixed-point rate of percent ×
 * 10,000, and the day numbers stored for dates.
 */
#include "db/storedvalues.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rivola {
namespace {

TEST(StoredRateTest, PercentBecomesFixedPointWithHalvesToEven)
{
    struct Case {
        double percent;
        std::int64_t rate;
    } const cases[] = {
        {18.0, 180000}, {20.0, 200000},
        {29.2, 292000}, // 29.2 x 10,000 is 291999.99999999997 in doubles; the decimal value counts
        {0.0, 0}, {-5.5, -55000}, {0.00005, 0}, // exactly half: to the even neighbour 0
        {0.00015, 2}, // 1.5 -> 2
        {0.00025, 2}, // 2.5 -> 2
        {0.00035, 4}, // 3.5 -> 4
        {-0.00025, -2}, {0.000051, 1}, {0.000049, 0}, {29.19999, 292000}, // 291999.9 -> 292000
        {1e-30, 0}, {12345678901234.5678, 123456789012345680}, // the double's shortest text is 12345678901234.568
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateFromStoredPercent(c.percent), c.rate) << c.percent;
    // A result that is no number or does not fit the 64-bit rate reads as 0, and 1e300 × 10,000 is
    // far past that range.
    EXPECT_EQ(RateFromStoredPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RateFromStoredPercent(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(RateFromStoredPercent(1e300), 0);
}

TEST(StoredRateTest, RatesSurviveTheWayThroughTheTable)
{
    // Odd and negative rates are included, so the double in between must lose nothing on the way
    // back.
    for (std::int64_t rate : {0LL, 1LL, 180000LL, 200000LL, 292000LL, 150001LL, 999999999LL, -73LL})
        EXPECT_EQ(RateFromStoredPercent(StoredPercentFromRate(rate)), rate) << rate;
    // 180000 / 10,000 is exactly 18 percent.
    EXPECT_EQ(StoredPercentFromRate(180000), 18.0);
}

TEST(DayNumberTest, CountsFromTheLastDayOf1899)
{
    EXPECT_EQ(DayNumberOf(QDate(1899, 12, 30)), 0);
    // 1899-12-31 is day 1, so the first day of 1900 is day 2.
    EXPECT_EQ(DayNumberOf(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(DayNumberOf(QDate(2010, 9, 25)), 40446);
    EXPECT_EQ(DayNumberOf(QDate(2024, 2, 29)), 45351);
}

} // namespace
} // namespace rivola
