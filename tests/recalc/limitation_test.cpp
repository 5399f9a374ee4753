#include "recalc/limitation.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"

#include <gtest/gtest.h>

#include <string>

namespace rivola {
namespace {

DayNumber day(const char* iso)
{
    const IsoDate date = ReadIsoDate(iso);
    EXPECT_TRUE(date.valid) << iso;
    return date.day;
}

std::string iso(DayNumber d)
{
    return FormatDate("yyyy-mm-dd", d);
}

// Periods counted as arts. 140 and 143 of the Civil Code count them: from the day after, to the day
// before the corresponding day of the last month, or to the last day of a month without one.
TEST(LimitationTest, PeriodsEndTheDayBeforeTheCorrespondingDayOrOnTheLastDayOfTheMonth)
{
    struct Case {
        const char* after;
        int months;
        const char* end;
    } const cases[] = {
        {"2015-06-10", 120, "2025-06-10"},
        {"2016-02-29", 120, "2026-02-28"}, // starts 1 March: ends the day before 1 March 2026
        {"2016-02-28", 120, "2026-02-28"}, // starts 29 February: 2026 has none, so February's last day
        {"2019-02-28", 12, "2020-02-29"}, // starts 1 March 2019: ends the day before 1 March 2020
        {"2020-02-28", 12, "2021-02-28"}, // starts 29 February 2020
        {"2024-08-31", 6, "2025-02-28"}, // starts 1 September
        {"2025-05-01", 6, "2025-11-01"}, {"2025-08-30", 6, "2026-02-28"}, // starts 31 August: February has no 31st
        {"2025-12-31", 1, "2026-01-31"}, // starts 1 January: ends at the end of January
        {"2025-01-30", 1, "2025-02-28"}, // starts 31 January
    };
    for (const Case& c : cases)
        EXPECT_EQ(iso(PeriodEnd(day(c.after), c.months)), c.end) << c.after << " + " << c.months << " months";
}

TEST(LimitationTest, TenYearsFromTheEndFiveFromTheKnownDayUnderTheRevisedCodeAndSixMonthsFromADemand)
{
    struct Case {
        const char* end;
        const char* knew; // "" for none
        const char* demand; // "" for none
        LimitationLaw law;
        const char* date;
    } const cases[] = {
        {"2015-06-10", "", "", LimitationLaw::Old, "2025-06-10"},
        {"2016-02-29", "", "", LimitationLaw::Old, "2026-02-28"},
        {"2016-02-28", "", "", LimitationLaw::Old, "2026-02-28"},
        {"2021-09-15", "2022-01-20", "", LimitationLaw::New, "2027-01-20"},
        {"2015-06-10", "", "2025-05-01", LimitationLaw::Old, "2025-11-01"},
        {"2014-09-10", "", "2024-08-31", LimitationLaw::Old, "2025-02-28"},
        {"2015-06-10", "", "2025-06-11", LimitationLaw::Old, "2025-06-10"}, // demand after the date
        {"2015-06-10", "", "2025-06-10", LimitationLaw::Old, "2025-12-10"}, // demand on the date
        // The known day counts under the revised Code only, and only when it is the earlier end.
        {"2020-03-31", "2020-04-01", "", LimitationLaw::Old, "2030-03-31"},
        {"2020-04-01", "2020-04-01", "", LimitationLaw::New, "2025-04-01"},
        {"2021-09-15", "2027-01-20", "", LimitationLaw::New, "2031-09-15"},
        {"2020-04-01", "", "", LimitationLaw::New, "2030-04-01"},
        // A demand is measured against the date the known day gave.
        {"2021-09-15", "2022-01-20", "2026-12-01", LimitationLaw::New, "2027-06-01"},
        {"2021-09-15", "2022-01-20", "2027-02-01", LimitationLaw::New, "2027-01-20"},
    };
    for (const Case& c : cases) {
        const DayNumber knew = *c.knew ? day(c.knew) : 0;
        const DayNumber demand = *c.demand ? day(c.demand) : 0;
        const Limitation limitation = LimitationFor(day(c.end), knew, demand);
        const std::string what = std::string("end ") + c.end + " known " + c.knew + " demand " + c.demand;
        EXPECT_EQ(iso(limitation.date), c.date) << what;
        EXPECT_EQ(limitation.law, c.law) << what;
    }
}

TEST(LimitationTest, TimeBarredOnlyAfterTheLimitationDate)
{
    const Limitation limitation = LimitationFor(day("2015-06-10"), 0, 0);
    EXPECT_FALSE(IsTimeBarred(limitation, day("2025-06-10")));
    EXPECT_TRUE(IsTimeBarred(limitation, day("2025-06-11")));
}

} // namespace
} // namespace rivola
