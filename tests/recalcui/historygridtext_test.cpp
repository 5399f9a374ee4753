// How the history grid reads its cells and writes rows back.
#include "caseedit/historygridtext.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(GridTextTest, DatesAreReadFromTwoDigitYears)
{
    struct Case {
        const char* text;
        GridDateState state;
        YearMonthDay date;
    } const cases[] = {
        {"06/03/10", GridDateState::Valid, {2006, 3, 10}},
        {"50/01/01", GridDateState::Valid, {1950, 1, 1}}, // 50 and above: 19yy
        {"49/12/31", GridDateState::Valid, {2049, 12, 31}}, // below 50: 20yy
        {"08/02/29", GridDateState::Valid, {2008, 2, 29}},
        {"99/02/30", GridDateState::Invalid, {}},
        {"07/02/29", GridDateState::Invalid, {}},
        {"06/13/01", GridDateState::Invalid, {}},
        {"06/03/1 ", GridDateState::Invalid, {}}, // a mask typed only in part
        {"06/00/10", GridDateState::Invalid, {}},
        {"  /  /  ", GridDateState::UntouchedMask, {}},
        {"", GridDateState::Empty, {}},
    };
    for (const Case& c : cases) {
        const GridDate read = ParseGridDate(QString::fromLatin1(c.text));
        EXPECT_EQ(read.state, c.state) << c.text;
        if (c.state == GridDateState::Valid) {
            EXPECT_EQ(YmdFromDayNumber(read.day), c.date) << c.text;
        }
    }
}

TEST(GridTextTest, AmountsDropSignsAndCommasAndRefuseWhatCannotBeRead)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> amount;
    } const cases[] = {
        {"1,000", 1000},
        {"-1000", 1000},
        {"", 0},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt}, // beyond 32 bits
        {"99999999999", std::nullopt},
        {"1000.5", std::nullopt}, // the point would otherwise make 10005 of it
        {"1,000.", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGridAmount(QString::fromLatin1(c.text)), c.amount) << c.text;
}

TEST(GridTextTest, RatesKeepDigitsAndTheFirstPoint)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> rate;
    } const cases[] = {
        {"18.000%", 180000},
        {"29.2", 292000},
        {"1a8.5x", 185000}, // letters dropped
        {"12.3.4", 123400}, // only the first point counts
        {"", 0},
        {".", 0},
        {"%", 0},
        {"0.00005", 0}, // half of the last unit goes to the even neighbour
        {"0.00015", 2},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGridRate(QString::fromLatin1(c.text)), c.rate) << c.text;
}

TEST(GridTextTest, RowsAreWrittenInTheGridPatterns)
{
    T_RIREKI_REC row;
    row.DATE = DayNumberFromYmd(2006, 3, 10);
    row.KARIIRE = 1234567;
    row.HENSAI = 0;
    row.RIRITSU = 292000;
    EXPECT_EQ(GridDateText(row.DATE), QStringLiteral("06/03/10"));
    EXPECT_EQ(GridAmountText(row.KARIIRE), QStringLiteral("1,234,567"));
    EXPECT_EQ(GridRateText(row.RIRITSU), QStringLiteral("29.200%"));
    EXPECT_EQ(DeleteRowQuestion(row),
        QStringLiteral(
            "このデータを削除しますか？\r\n\r\n日付＝06/03/10\r\n借入＝1,234,567\r\n返済＝0\r\n利率＝29.200%"));
}

TEST(GridTextTest, LeapYearPairsCrossAYearEndNextToALeapYear)
{
    RirekiList list;
    auto add = [&](int y, int m, int d) {
        T_RIREKI_REC row;
        row.DATE = DayNumberFromYmd(y, m, d);
        list.add(row);
    };
    add(2007, 12, 20);
    add(2008, 1, 10); // into a leap year: reported
    add(2008, 12, 31);
    add(2009, 1, 31); // from 31 December: not reported
    add(2009, 6, 1);
    add(2010, 6, 1); // neither year a leap year: not reported
    add(2011, 12, 1);
    add(2012, 12, 1); // the later one a leap year
    const auto pairs = LeapYearPairs(list);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(DayNumberFromYmd(2007, 12, 20), DayNumberFromYmd(2008, 1, 10)));
    EXPECT_EQ(pairs[1], std::make_pair(DayNumberFromYmd(2011, 12, 1), DayNumberFromYmd(2012, 12, 1)));
    EXPECT_EQ(LeapYearMessage({pairs[0]}), QStringLiteral("閏年をまたぐ期間があります。\r\n【07/12/20～08/01/10】"));
}

} // namespace
} // namespace rivola
