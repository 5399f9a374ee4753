#include "recalc/courtfee.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace rivola {
namespace {

// 民事訴訟費用等に関する法律 別表第一 1項, band by band on the part of the value within each.
TEST(CourtFeeTest, StampFeeByTheBandsOfTheClaimValue)
{
    struct Case {
        std::int64_t value;
        std::int64_t fee;
    } const cases[] = {
        {0, 0},
        {1, 1'000},
        {100'000, 1'000},
        {100'001, 2'000},
        {999'999, 10'000},
        {1'000'000, 10'000},
        {1'000'001, 11'000},
        {1'234'567, 12'000},
        {1'400'001, 13'000},
        {5'000'000, 30'000},
        {5'000'001, 32'000},
        {10'000'000, 50'000},
        {10'000'001, 53'000},
        {100'000'000, 320'000},
        {1'000'000'000, 3'020'000},
        {1'000'000'001, 3'030'000},
        {5'000'000'000, 11'020'000},
        {5'000'000'001, 11'030'000},
        {5'010'000'000, 11'030'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StampFeeFor(c.value), c.fee) << c.value;
    EXPECT_THROW(StampFeeFor(-1), std::invalid_argument);
}

TEST(CourtFeeTest, SummaryCourtUpTo1400000Yen)
{
    EXPECT_EQ(CourtFor(0), Court::Summary);
    EXPECT_EQ(CourtFor(1'400'000), Court::Summary);
    EXPECT_EQ(CourtFor(1'400'001), Court::District);
    EXPECT_EQ(std::string(CourtName(Court::Summary)), "簡易裁判所");
    EXPECT_EQ(std::string(CourtName(Court::District)), "地方裁判所");
}

} // namespace
} // namespace rivola
