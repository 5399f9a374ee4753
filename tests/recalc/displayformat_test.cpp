#include "recalc/displayformat.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace rivola {
namespace {

TEST(DisplayFormatTest, NumberPatterns)
{
    struct Case {
        const char* pattern;
        std::int64_t fixed;
        int scale;
        const char* expected;
    } const cases[] = {
        {"#,##0", 0, 0, "0"},
        {"#,##0", 999, 0, "999"},
        {"#,##0", 1000, 0, "1,000"},
        {"#,##0", 279994, 0, "279,994"},
        {"#,##0", 1234567, 0, "1,234,567"},
        {"#,##0", -1348, 0, "-1,348"},
        {"#,##0", -100000, 0, "-100,000"},
        {"#,##0", std::numeric_limits<std::int64_t>::min(), 0, "-9,223,372,036,854,775,808"},
        {"#0", 30, 0, "30"},
        {"#0", 0, 0, "0"},
        {"#0", -5, 0, "-5"},
        {"#0", 12345, 0, "12345"},
        {"#0.000", 180000, 4, "18.000"},
        {"#0.000", 292000, 4, "29.200"},
        {"#0.000", 182345, 4, "18.235"}, // a fourth decimal of 5 rounds away from zero
        {"#0.000", 182344, 4, "18.234"},
        {"#0.000", -182345, 4, "-18.235"},
        {"#0.000", 5, 4, "0.001"},
        {"#0.000", -4, 4, "0.000"}, // nothing negative is left after rounding
        {"#0.000", 1999995, 4, "200.000"},
        {"##0.000%", 180000, 4, "18.000%"},
        {"##0.000%", 1, 4, "0.000%"},
        {"#,##0\"円\"", 500000, 0, "500,000円"},
        {"\"残高 \"#,##0", -5, 0, "-残高 5"},
        {"#.##", 50, 2, ".5"},
        {"0.00", 3, 0, "3.00"},
        {"000", 7, 0, "007"},
        {"#,##0.0", 12345678, 1, "1,234,567.8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.pattern, c.fixed, c.scale), c.expected) << c.pattern << " " << c.fixed;
}

// The table formats are written without reading their patterns; they must agree with them.
TEST(DisplayFormatTest, TableFormatsAgreeWithTheirPatterns)
{
    const std::int64_t values[]
        = {0, 1, 4, 5, 9, 10, 999, 1000, 1348, -1348, 99999, 100000, 180000, 182345, 182344, -182345, -4, -5, 1999995,
            9999995, 123456789012, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t v : values) {
        EXPECT_EQ(FormatAmount(v), FormatNumber("#,##0", v)) << v;
        EXPECT_EQ(FormatCount(v), FormatNumber("#0", v)) << v;
        EXPECT_EQ(FormatRate(v), FormatNumber("#0.000", v, 4)) << v;
        EXPECT_EQ(FormatRatePercent(v), FormatNumber("##0.000%", v, 4)) << v;
    }
    const DayNumber days[] = {DayNumberFromYmd(1868, 1, 1), DayNumberFromYmd(1867, 12, 31),
        DayNumberFromYmd(1989, 1, 7), DayNumberFromYmd(2019, 5, 1), DayNumberFromYmd(2117, 12, 31),
        DayNumberFromYmd(2118, 1, 1), DayNumberFromYmd(1900, 1, 1), DayNumberFromYmd(9999, 12, 31)};
    for (const DayNumber day : days) {
        EXPECT_EQ(FormatTableDate(day, true), FormatDate("yy/mm/dd", day)) << day;
        EXPECT_EQ(FormatTableDate(day, false), FormatDate("gee/mm/dd", day)) << day;
    }
    EXPECT_EQ(FormatTableDate(DayNumberFromYmd(2118, 1, 1), false), "令100/01/01");
}

// The text of a date field and of the statement's start date, in both calendars.
TEST(DisplayFormatTest, FieldDates)
{
    const struct {
        int y, m, d;
        const char8_t* western;
        const char8_t* era;
    } cases[] = {
        {2006, 3, 1, u8"2006年03月01日", u8"平成18年03月01日"},
        {1989, 1, 7, u8"1989年01月07日", u8"昭和64年01月07日"},
        {1989, 1, 8, u8"1989年01月08日", u8"平成01年01月08日"},
        {2019, 4, 30, u8"2019年04月30日", u8"平成31年04月30日"},
        {2019, 5, 1, u8"2019年05月01日", u8"令和01年05月01日"},
    };
    for (const auto& c : cases) {
        const DayNumber day = DayNumberFromYmd(c.y, c.m, c.d);
        EXPECT_EQ(FormatFieldDate(day, true), U8(c.western)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(FormatFieldDate(day, false), U8(c.era)) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(DisplayFormatTest, RefusesPatternsItCannotApply)
{
    EXPECT_THROW(FormatNumber("abc", 1), std::invalid_argument);
    EXPECT_THROW(FormatNumber("#,##0;(#,##0)", 1), std::invalid_argument);
}

TEST(DisplayFormatTest, DatePatterns)
{
    struct Case {
        const char* pattern;
        int year, month, day;
        const char* expected;
    } const cases[] = {
        {"yy/mm/dd", 2008, 4, 1, "08/04/01"},
        {"yy/mm/dd", 1999, 12, 31, "99/12/31"},
        {"yy/mm/dd", 2000, 1, 1, "00/01/01"},
        {"gee/mm/dd", 2008, 4, 1, "平20/04/01"},
        {"gee/mm/dd", 1868, 1, 1, "明01/01/01"},
        {"gee/mm/dd", 1912, 7, 29, "明45/07/29"},
        {"gee/mm/dd", 1912, 7, 30, "大01/07/30"},
        {"gee/mm/dd", 1926, 12, 24, "大15/12/24"},
        {"gee/mm/dd", 1926, 12, 25, "昭01/12/25"},
        {"gee/mm/dd", 1989, 1, 7, "昭64/01/07"},
        {"gee/mm/dd", 1989, 1, 8, "平01/01/08"},
        {"gee/mm/dd", 2019, 4, 30, "平31/04/30"},
        {"gee/mm/dd", 2019, 5, 1, "令01/05/01"},
        {"gee/mm/dd", 1867, 12, 31, "1867/12/31"}, // before the first era: no era name, the Western year
        {"gggee\"年\"mm\"月\"dd\"日\"", 2008, 4, 1, "平成20年04月01日"},
        {"ggee", 2020, 1, 2, "令和02"},
        {"yyyy\"年\"mm\"月\"dd\"日\"", 2008, 4, 1, "2008年04月01日"},
        {"yyyy/mm/dd\"(\"aaa\")\"", 2008, 5, 6, "2008/05/06(火)"},
        {"yyyy/mm/dd\"(\"aaa\")\"", 2008, 5, 4, "2008/05/04(日)"},
        {"yyyy/mm/dd\"(\"aaa\")\"", 2008, 5, 10, "2008/05/10(土)"},
        {"yyyy/m/d aaaa", 2008, 5, 6, "2008/5/6 火曜日"},
        {"ge'年'", 2019, 5, 1, "令1年"},
        {"yyyymmdd", 2008, 4, 1, "20080401"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDate(c.pattern, DayNumberFromYmd(c.year, c.month, c.day)), c.expected)
            << c.pattern << " " << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(FormatTableDate(DayNumberFromYmd(2009, 4, 1), true), "09/04/01");
    EXPECT_EQ(FormatTableDate(DayNumberFromYmd(2009, 4, 1), false), "平21/04/01");
}

// The number edit control's value written as its digits: decimals rounded half away from zero,
// the integer grouped or zero padded, never a sign (the control puts it in front).
TEST(DisplayFormatTest, EditNumberTexts)
{
    const EditNumberStyle grouped {true, false, 9};
    const EditNumberStyle plain {false, false, 9};
    const EditNumberStyle padded {false, true, 5};
    struct Case {
        long double value;
        int decimals;
        EditNumberStyle style;
        const char* expected;
    } const cases[] = {
        {0, 0, grouped, "0"},
        {999, 0, grouped, "999"},
        {1000, 0, grouped, "1,000"},
        {1234567, 0, grouped, "1,234,567"},
        {123456789012345, 0, grouped, "123,456,789,012,345"},
        {-1500, 0, grouped, "1,500"},
        {1234.5678L, 4, grouped, "1,234.5678"},
        {1234.5L, 2, grouped, "1,234.50"},
        {999.5L, 0, grouped, "1,000"},
        {18.5L, 3, plain, "18.500"},
        {2.25L, 2, plain, "2.25"},
        {1234.5L, 0, plain, "1235"},
        {0.125L, 2, plain, "0.13"},
        {0.005L, 2, plain, "0.01"},
        {0.001L, 2, plain, "0.00"},
        {1e-7L, 8, plain, "0.00000010"},
        {1e14L, 0, plain, "100000000000000"},
        {42, 0, padded, "00042"},
        {0, 0, padded, "00000"},
        {123456, 0, padded, "123456"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEditNumber(c.value, c.decimals, c.style), c.expected)
            << static_cast<double>(c.value) << " with " << c.decimals << " decimals";
}

// The shortest form keeps 15 significant digits, so a binary fraction just below a decimal one
// still shows as that decimal.
TEST(DisplayFormatTest, EditNumberDecimalsAndRounding)
{
    struct Case {
        long double value;
        int shortestDecimals;
    } const shortest[] = {
        {0, 0},
        {100, 0},
        {-7, 0},
        {0.1L, 1},
        {1234.5678L, 4},
        {2.345, 3}, // the double nearest 2.345 lies below it
        {0.000001L, 6},
        {1.0L / 3, 15},
        {-2.5L, 1},
    };
    for (const Case& c : shortest)
        EXPECT_EQ(EditNumberDecimals(c.value), c.shortestDecimals) << static_cast<double>(c.value);

    struct Rounded {
        long double value;
        int decimals;
        long double expected;
    } const rounded[] = {
        {2.5L, 0, 3},
        {-2.5L, 0, -3},
        {2.4999L, 0, 2},
        {0.4L, 0, 0},
        {1e15L - 0.5L, 0, 1e15L},
        {2.345, 2, 2.35L}, // rounded at 15 digits first, then at the decimals
        {-1.005L, 2, -1.01L},
    };
    for (const Rounded& c : rounded)
        EXPECT_EQ(RoundEditNumber(c.value, c.decimals), c.expected)
            << static_cast<double>(c.value) << " to " << c.decimals << " decimals";
    EXPECT_FALSE(std::signbit(RoundEditNumber(-0.4L, 0) + 0.0L));

    // Backspace cuts the last shown decimal; it never rounds.
    struct Dropped {
        long double value;
        int decimals;
        long double expected;
    } const dropped[] = {
        {1.25L, 2, 1.2L},
        {1.29L, 2, 1.2L},
        {-3.75L, 2, -3.7L},
        {1.5L, 1, 1},
        {12.345L, 3, 12.34L},
        {7, 2, 7},
    };
    for (const Dropped& c : dropped)
        EXPECT_EQ(DropLastEditDecimal(c.value, c.decimals), c.expected)
            << static_cast<double>(c.value) << " with " << c.decimals << " decimals";
}

// Number texts as the control takes them from the clipboard or a drop (after the control has
// turned full-width characters into ASCII and trimmed the spaces).
TEST(DisplayFormatTest, EditNumberTextsReadBack)
{
    struct Case {
        const char* text;
        const char* leading;
        bool parses;
        bool negative;
        bool point;
        int decimals;
        long double value;
    } const cases[] = {
        {"1234", "", true, false, false, 0, 1234},
        {"0", "", true, false, false, 0, 0},
        {"1,234,567", "", true, false, false, 0, 1234567},
        {"12,345", "", true, false, false, 0, 12345},
        {"-12.50", "", true, true, true, 2, 12.5L},
        {"5.", "", true, false, true, 0, 5},
        {".25", "", true, false, true, 2, 0.25L},
        {"1,000.125", "", true, false, true, 3, 1000.125L},
        {"\u00a51,000", "\u00a5", true, false, false, 0, 1000},
        {"-\u00a5300", "\u00a5", true, true, false, 0, 300},
        {"300", "\u00a5", true, false, false, 0, 300}, // the leading character may be left out
        {"\u00a5-300", "\u00a5", false, false, false, 0, 0},
        {"", "", false, false, false, 0, 0},
        {".", "", false, false, false, 0, 0},
        {"-", "", false, false, false, 0, 0},
        {"--5", "", false, false, false, 0, 0},
        {"1,2345", "", false, false, false, 0, 0},
        {"12,34", "", false, false, false, 0, 0},
        {"1234,567", "", false, false, false, 0, 0},
        {",123", "", false, false, false, 0, 0},
        {"1,234,", "", false, false, false, 0, 0},
        {"1.2.3", "", false, false, false, 0, 0},
        {"1.2,5", "", false, false, false, 0, 0},
        {"1e5", "", false, false, false, 0, 0},
        {" 12", "", false, false, false, 0, 0},
        {"12a", "", false, false, false, 0, 0},
        {"+12", "", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<EditNumberText> number = ParseEditNumber(c.text, c.leading);
        ASSERT_EQ(number.has_value(), c.parses) << c.text;
        if (!number)
            continue;
        EXPECT_EQ(number->negative, c.negative) << c.text;
        EXPECT_EQ(number->point, c.point) << c.text;
        EXPECT_EQ(number->decimals, c.decimals) << c.text;
        EXPECT_NEAR(static_cast<double>(number->value), static_cast<double>(c.value), 1e-12) << c.text;
    }
}

} // namespace
} // namespace rivola
