// Reading pasted transaction histories: each date, amount and rate form, and the refusals.
#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/historylines.h"

#include <gtest/gtest.h>

#include <string>

namespace rivola {
namespace {

std::string u8s(std::u8string_view text)
{
    return std::string(U8(text));
}

TEST(HistoryLinesTest, ReadsEachDateForm)
{
    struct Case {
        const char8_t* date;
        int year, month, day;
    };
    const Case cases[] = {
        {u8"2006/3/10", 2006, 3, 10},
        {u8"2006-03-10", 2006, 3, 10},
        {u8"2006.3.10", 2006, 3, 10},
        {u8"20060310", 2006, 3, 10},
        {u8"06/03/10", 2006, 3, 10},
        {u8"060310", 2006, 3, 10},
        {u8"50/01/01", 1950, 1, 1}, // two-digit years as the grid reads them
        {u8"49/12/31", 2049, 12, 31},
        {u8"H18.3.10", 2006, 3, 10},
        {u8"H18/3/10", 2006, 3, 10},
        {u8"h18.3.10", 2006, 3, 10},
        {u8"平成18年3月10日", 2006, 3, 10},
        {u8"平18.3.10", 2006, 3, 10},
        {u8"R2.4.1", 2020, 4, 1},
        {u8"令和2年4月1日", 2020, 4, 1},
        {u8"令和元年5月1日", 2019, 5, 1},
        {u8"S63.12.1", 1988, 12, 1},
        {u8"２００６／３／１０", 2006, 3, 10}, // full-width digits and slashes
        {u8"Ｈ１８．３．１０", 2006, 3, 10}, // full-width letter
        {u8"2006年3月10日", 2006, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8s(c.date));
        const HistoryLines read = ReadHistoryLines(u8s(c.date) + "\t1000\t0\n");
        ASSERT_EQ(read.refused.size(), 0u) << read.refused[0].reason;
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(read.rows[0].date, DayNumberFromYmd(c.year, c.month, c.day));
    }
}

TEST(HistoryLinesTest, ReadsEachAmountAndRateForm)
{
    struct Case {
        const char8_t* line;
        std::int32_t borrowing, repayment;
        std::optional<std::int64_t> rate;
    };
    const Case cases[] = {
        {u8"2006/3/10\t1,000\t0", 1000, 0, std::nullopt},
        {u8"2006/3/10\t1000\t\t29.2", 1000, 0, 292000},
        {u8"2006/3/10\t¥1,000\t-\t29.2%", 1000, 0, 292000},
        {u8"2006/3/10\t￥1,000\t2,000円\t29.200％", 1000, 2000, 292000},
        {u8"2006/3/10\t\\1,000\t\t", 1000, 0, std::nullopt}, // a yen sign as Shift-JIS shows it
        {u8"2006/3/10\t１，０００\t５００\t１８", 1000, 500, 180000},
        {u8"2006/3/10\t2147483647\t0", 2147483647, 0, std::nullopt},
        {u8"2006/3/10\t\t30,000", 0, 30000, std::nullopt},
        // blanks and commas as separators
        {u8"2006/3/10   1,000   0   18.0", 1000, 0, 180000},
        {u8"平成18年3月10日　1,000　500", 1000, 500, std::nullopt},
        {u8"2006/3/10, 1000, 0", 1000, 0, std::nullopt},
        {u8"2006/3/10,\"1,000\",0,29.2", 1000, 0, 292000},
        {u8"2006/3/10,,500,", 0, 500, std::nullopt},
        {u8"\"2006/3/10\"\t\"1,000\"\t0\t\t\t", 1000, 0, std::nullopt}, // quoted cells, empty cells beyond
        // comma-separated exports of lenders: amounts with separators quoted, or written without them
        {u8"\"2006/03/10\",\"\",\"12,000\",\"\"", 0, 12000, std::nullopt},
        {u8"2006/03/10,\"1,000,000\",\"12,000\",\"18.0\"", 1000000, 12000, 180000},
        {u8"2006/03/10,\"￥12,000\",,29.200%", 12000, 0, 292000},
        {u8"2006/03/10,\"\\12,000\",0,", 12000, 0, std::nullopt},
        {u8"２００６／０３／１０，，\"１２，０００円\"，", 0, 12000, std::nullopt}, // full-width digits and commas
        {u8"H18.3.10,,12000,18", 0, 12000, 180000},
        {u8"2006/3/10,1000,200,18", 1000, 200, 180000},
        {u8"2006/3/10,0,500,", 0, 500, std::nullopt},
        {u8"2006/3/10,500000,,0.001", 500000, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8s(c.line));
        const HistoryLines read = ReadHistoryLines(u8s(c.line));
        ASSERT_EQ(read.refused.size(), 0u) << read.refused[0].reason;
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(read.rows[0].date, DayNumberFromYmd(2006, 3, 10));
        EXPECT_EQ(read.rows[0].borrowing, c.borrowing);
        EXPECT_EQ(read.rows[0].repayment, c.repayment);
        EXPECT_EQ(read.rows[0].rate, c.rate);
    }
}

TEST(HistoryLinesTest, RefusesWhatItCannotReadWithTheReason)
{
    struct Case {
        const char8_t* line;
        const char8_t* reason;
    };
    const Case cases[] = {
        {u8"2006/2/30\t1000\t0", u8"存在しない日付です（2006/2/30）"},
        {u8"990230\t1000\t0", u8"存在しない日付です（990230）"},
        {u8"平成31年5月1日\t1000\t0", u8"存在しない日付です（平成31年5月1日）"}, // after the era ended
        {u8"令和元年4月30日\t1000\t0", u8"存在しない日付です（令和元年4月30日）"},
        {u8"3/10\t1000\t0", u8"日付が読めません（3/10）"},
        {u8"2006/3\t1000\t0", u8"日付が読めません（2006/3）"},
        {u8"X18.3.10\t1000\t0", u8"日付が読めません（X18.3.10）"},
        {u8"2006/3/10\t-1000\t0", u8"借入が負の金額です（-1000）"},
        {u8"2006/3/10\t0\t▲500", u8"返済が負の金額です（-500）"},
        {u8"2006/3/10\t1000.5\t0", u8"借入に小数があります（1000.5）"},
        {u8"2006/3/10\t0\t2147483648", u8"返済が大きすぎます（2147483648）"},
        {u8"2006/3/10\t1,000a\t0", u8"借入が読めません（1,000a）"},
        {u8"2006/3/10\t1000\t0\t29.2.1", u8"利率が読めません（29.2.1）"},
        {u8"2006/3/10\t1000\t0\t100", u8"利率が大きすぎます（99.999%まで）（100）"},
        {u8"2006/3/10\t1000", u8"項目が足りません（日付・借入・返済が要ります）"},
        {u8"2006/3/10\t1000\t0\t18\t5", u8"項目が多すぎます（日付・借入・返済・利率まで）"},
        // No lender lends at 0 %.
        {u8"2006/3/10\t1000\t0\t0", u8"利率が0%です（0）"},
        {u8"2006/3/10\t1000\t0\t000", u8"利率が0%です（000）"},
        {u8"2006/3/10\t1000\t0\t0.000％", u8"利率が0%です（0.000%）"},
        {u8"2006/3/10\t1000\t0\t0.00001", u8"利率が0%です（0.00001）"},
        // Unquoted thousands separators in a comma-separated line read two ways.
        {u8"2006/03/10,,12,000", u8"金額の桁区切りか項目の区切りか分かりません（12,000）"},
        {u8"2006/03/10,,12,000,", u8"金額の桁区切りか項目の区切りか分かりません（12,000）"},
        {u8"2006/03/10,12,000", u8"金額の桁区切りか項目の区切りか分かりません（12,000）"},
        {u8"2006/03/10,1,000,000,,18", u8"金額の桁区切りか項目の区切りか分かりません（1,000,000）"},
        {u8"2006/03/10,100,200,18", u8"金額の桁区切りか項目の区切りか分かりません（100,200）"},
        {u8"2006/03/10,,¥5,000円,", u8"金額の桁区切りか項目の区切りか分かりません（\\5,000円）"},
        {u8"2006/03/10,,１２，０００", u8"金額の桁区切りか項目の区切りか分かりません（12,000）"},
        {u8"2006/03/10,\"12,000\",18,000", u8"金額の桁区切りか項目の区切りか分かりません（18,000）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8s(c.line));
        // A good line before, so the refused one is not taken for a header.
        const HistoryLines read = ReadHistoryLines("2006/1/1\t1\t0\n" + u8s(c.line) + "\n");
        ASSERT_EQ(read.rows.size(), 1u);
        ASSERT_EQ(read.refused.size(), 1u);
        EXPECT_EQ(read.refused[0].lineNumber, 2);
        EXPECT_EQ(read.refused[0].reason, u8s(c.reason));
        EXPECT_EQ(read.refused[0].text, u8s(c.line));
    }
}

TEST(HistoryLinesTest, SkipsHeaderAndBlankLinesAndNumbersTheRest)
{
    const HistoryLines read = ReadHistoryLines(u8s(u8"\xEF\xBB\xBF取引日\t借入\t返済\t利率\r\n"
                                                   u8"\r\n"
                                                   u8"2006/3/10\t100,000\t\t29.2\r\n"
                                                   u8"\t\t\t\r\n"
                                                   u8"合計\t100,000\t0\r\n"
                                                   u8"2006/4/10\t\t5,000\r\n"));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].lineNumber, 3);
    EXPECT_EQ(read.rows[1].lineNumber, 6);
    // A line without digits after the first is refused, not skipped.
    ASSERT_EQ(read.refused.size(), 1u);
    EXPECT_EQ(read.refused[0].lineNumber, 5);
    EXPECT_EQ(read.refused[0].reason, u8s(u8"日付が読めません（合計）"));

    // Only the first line may be a header; a header-like line later is refused.
    const HistoryLines later = ReadHistoryLines("2006/3/10\t1\t0\nDate\tBorrowed\tRepaid\n");
    EXPECT_EQ(later.refused.size(), 1u);
}

// A pasted line whose repayment was split at its thousands separator is refused; the rows after it
// take the rate of the last row read, not the 0 % it seemed to give.
TEST(HistoryLinesTest, ALineSplitAtItsThousandsSeparatorGivesNoRow)
{
    const HistoryLines read = ReadHistoryLines("2006/01/10,\"100,000\",,29.2\n2006/03/10,,12,000\n2006/04/10,,12000\n");
    ASSERT_EQ(read.refused.size(), 1u);
    EXPECT_EQ(read.refused[0].lineNumber, 2);
    EXPECT_EQ(read.refused[0].text, "2006/03/10,,12,000");
    const std::vector<T_RIREKI_REC> rows = HistoryRowsFromLines(read.rows, 180000, 1);
    EXPECT_EQ(rows,
        (std::vector<T_RIREKI_REC> {{DayNumberFromYmd(2006, 1, 10), 1, 100000, 0, 292000},
            {DayNumberFromYmd(2006, 4, 10), 2, 0, 12000, 292000}}));
}

TEST(HistoryLinesTest, RowsTakeTheRateOfTheRowAboveWhereTheLineGivesNone)
{
    const HistoryLines read = ReadHistoryLines("2006/3/10\t1000\t0\n2006/4/10\t0\t100\t25\n2006/5/10\t0\t100\n");
    ASSERT_EQ(read.rows.size(), 3u);
    const std::vector<T_RIREKI_REC> rows = HistoryRowsFromLines(read.rows, 180000, 7);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (T_RIREKI_REC {DayNumberFromYmd(2006, 3, 10), 7, 1000, 0, 180000}));
    EXPECT_EQ(rows[1], (T_RIREKI_REC {DayNumberFromYmd(2006, 4, 10), 8, 0, 100, 250000}));
    EXPECT_EQ(rows[2], (T_RIREKI_REC {DayNumberFromYmd(2006, 5, 10), 9, 0, 100, 250000}));
}

} // namespace
} // namespace rivola
