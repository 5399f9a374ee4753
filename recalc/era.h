#pragma once

#include "recalc/casemodel.h"

#include <span>
#include <string_view>

// The Japanese eras from 明治 on: the one table that date formatting, date entry and the
// era keyboard window all read. Texts are UTF-8.
namespace rivola {

struct JapaneseEra {
    DayNumber start; // first day of the era
    int startYear; // Western year of the era's first year (元年)
    std::string_view name; // 明治 大正 昭和 平成 令和
    std::string_view initial; // 明 大 昭 平 令
    char letter; // M T S H R, the era's Latin initial
};

// The eras, oldest first. Each lasts until the day before the next one starts; the last is open.
std::span<const JapaneseEra> JapaneseEras();

// The era a day lies in; nullptr before 1868-01-01.
const JapaneseEra* EraOf(DayNumber day);

// The day of an era date (era year 1 is 元年), or 0 when the date does not exist in the calendar or
// lies outside the era (平成31年5月1日, 令和元年4月30日).
DayNumber DayFromEraDate(const JapaneseEra& era, int eraYear, int month, int day);

} // namespace rivola
