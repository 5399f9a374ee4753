// The era table: where each era starts and ends, and which era dates exist.
#include "recalc/daynumber.h"
#include "recalc/era.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace rivola {
namespace {

const JapaneseEra& eraNamed(std::string_view name)
{
    for (const JapaneseEra& era : JapaneseEras())
        if (era.name == name)
            return era;
    throw std::invalid_argument("no such era");
}

TEST(EraTest, EachEraRunsFromItsStartToTheDayBeforeTheNext)
{
    struct Case {
        int year, month, day;
        const char8_t* era; // u8"" before the first era
    };
    const Case cases[] = {
        {1867, 12, 31, u8""},
        {1868, 1, 1, u8"明治"},
        {1912, 7, 29, u8"明治"},
        {1912, 7, 30, u8"大正"},
        {1926, 12, 24, u8"大正"},
        {1926, 12, 25, u8"昭和"},
        {1989, 1, 7, u8"昭和"},
        {1989, 1, 8, u8"平成"},
        {2019, 4, 30, u8"平成"},
        {2019, 5, 1, u8"令和"},
        {9999, 12, 31, u8"令和"},
    };
    for (const Case& c : cases) {
        const JapaneseEra* era = EraOf(DayNumberFromYmd(c.year, c.month, c.day));
        const std::string expected(reinterpret_cast<const char*>(c.era));
        EXPECT_EQ(era ? std::string(era->name) : std::string(), expected) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(EraTest, AnEraDateExistsOnlyInsideItsEra)
{
    struct Case {
        const char8_t* era;
        int eraYear, month, day;
        int year, monthOut, dayOut; // 0: refused
    };
    const Case cases[] = {
        {u8"昭和", 45, 2, 7, 1970, 2, 7},
        {u8"昭和", 64, 1, 7, 1989, 1, 7},
        {u8"昭和", 64, 1, 8, 0, 0, 0},
        {u8"平成", 1, 1, 8, 1989, 1, 8},
        {u8"平成", 1, 1, 7, 0, 0, 0},
        {u8"平成", 31, 4, 30, 2019, 4, 30},
        {u8"平成", 31, 5, 1, 0, 0, 0},
        {u8"平成", 32, 1, 1, 0, 0, 0},
        {u8"令和", 1, 4, 30, 0, 0, 0},
        {u8"令和", 1, 5, 1, 2019, 5, 1},
        {u8"令和", 2, 2, 29, 2020, 2, 29},
        {u8"令和", 1, 2, 29, 0, 0, 0},
        {u8"令和", 0, 5, 1, 0, 0, 0},
        {u8"明治", 1, 1, 1, 1868, 1, 1},
        {u8"大正", 1, 7, 29, 0, 0, 0},
        {u8"平成", 3, 13, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const JapaneseEra& era = eraNamed(std::string_view(reinterpret_cast<const char*>(c.era)));
        const DayNumber expected = c.year ? DayNumberFromYmd(c.year, c.monthOut, c.dayOut) : 0;
        EXPECT_EQ(DayFromEraDate(era, c.eraYear, c.month, c.day), expected)
            << era.name << c.eraYear << "-" << c.month << "-" << c.day;
    }
}

} // namespace
} // namespace rivola
