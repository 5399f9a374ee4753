#include "recalc/rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

TEST(RateTest, PercentBecomesFixedPointFromItsDecimalValueWithHalvesToEven)
{
    struct Case {
        double percent;
        std::int64_t rate;
    } const cases[] = {
        {18, 180000}, {20, 200000}, {15, 150000}, {29.2, 292000}, {0, 0}, {0.0001, 1},
        {18.00005, 180000}, // a half: to the even neighbour below
        {18.00015, 180002}, // a half: to the even neighbour above
        {18.000051, 180001}, {18.000049, 180000}, {0.00005, 0}, {0.00015, 2}, {-18.00005, -180000}, {-29.2, -292000},
        {1e-20, 0}, {1.5e10, 150000000000000}, {40.004, 400040}, {0.1 + 0.2, 3000}, // 0.30000000000000004
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateFromPercent(c.percent), c.rate) << c.percent;
}

TEST(RateTest, RefusesWhatHasNoFixedPointValue)
{
    for (const double percent : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 1e15, -1e15, 1e300})
        EXPECT_THROW(RateFromPercent(percent), std::out_of_range) << percent;
    EXPECT_EQ(RateFromPercent(922337203685477.0), 9223372036854770000);
}

TEST(RateTest, StoredPercentRoundTrips)
{
    for (const double percent : {18.0, 29.2, 15.0, 20.0, 0.0, 27.375, 109.5})
        EXPECT_EQ(PercentFromRate(RateFromPercent(percent)), percent);
    EXPECT_EQ(PercentFromRate(180000), 18.0);
}

TEST(RateTest, CeilingRateByPrincipal)
{
    struct Case {
        std::int64_t amount;
        std::int64_t rate;
    } const cases[] = {
        {-5, 200000},
        {0, 200000},
        {99999, 200000},
        {100000, 180000},
        {999999, 180000},
        {1000000, 150000},
        {5000000000, 150000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CeilingRateFor(c.amount), c.rate) << c.amount;
}

} // namespace
} // namespace rivola
