#pragma once

#include "recalc/casemodel.h"
#include "recalc/editnumberformat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Display patterns shared by the grids, the statement and the command-line tool. Texts are UTF-8.
// The number edit control's texts are the family in editnumberformat.h.
namespace rivola {

// A UTF-8 literal (u8"...") as the char text the rest of the system uses.
inline std::string_view U8(std::u8string_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// A number pattern such as "#,##0", "#0.000", "##0.000%" or "#,##0\"円\"", applied to the exact
// value fixed / 10^scale. "0" is a digit always shown, "#" one shown when needed, "," groups the
// integer digits by thousands, "." starts the decimals; every other character, and anything in
// double or single quotes, is a literal ("%" included: the value is not multiplied). Decimals beyond
// the pattern's are rounded half away from zero; a negative value that is not zero after rounding
// is preceded by "-". Throws std::invalid_argument for a pattern with no digit placeholder or with
// sections (";").
std::string FormatNumber(std::string_view pattern, std::int64_t fixed, int scale = 0);

// A date pattern applied to a day number: yyyy / yy the year (four / two digits), mm / m the month,
// dd / d the day (two digits / no padding), ggg or gg the era name (明治 大正 昭和 平成 令和), g its
// first character, ee / e the era year (two digits / no padding), aaa or ddd the short weekday name
// (日 月 火 水 木 金 土), aaaa or dddd the long one (日曜日 …). Text in double or single quotes and
// every other character are literals. A date before the first era (1868-01-01) has an empty era
// name and its Western year as era year.
std::string FormatDate(std::string_view pattern, DayNumber day);

// The patterns of the result tables and the history grid.
std::string FormatAmount(std::int64_t yen); // "#,##0"
std::string FormatCount(std::int64_t value); // "#0"
std::string FormatRate(std::int64_t rate); // "#0.000" of percent x 10,000
std::string FormatRatePercent(std::int64_t rate); // "##0.000%" of percent x 10,000
std::string FormatTableDate(DayNumber day, bool useWesternDates); // "yy/mm/dd" or "gee/mm/dd"
// A date field's text, also the statement's start date: "yyyy年mm月dd日" or "gggee年mm月dd日".
std::string FormatFieldDate(DayNumber day, bool useWesternDates);

// The same number patterns written into the caller's buffer, for output of many cells without an
// allocation each: out needs room for kMaxCellChars characters; each returns the end of the text.
inline constexpr std::size_t kMaxCellChars = 32;
char* WriteAmount(char* out, std::int64_t yen); // "#,##0"
char* WriteCount(char* out, std::int64_t value); // "#0"
char* WriteRate(char* out, std::int64_t rate); // "#0.000" of percent x 10,000

} // namespace rivola
