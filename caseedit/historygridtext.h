#pragma once

#include "recalc/casemodel.h"
#include "recalc/rirekilist.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The texts of the history grid's cells: how a typed cell is read and how a row is written back.
namespace rivola {

// The date cell as typed through the "yy/mm/dd" mask. The untouched mask reads "  /  /  ".
enum class GridDateState { Empty, UntouchedMask, Valid, Invalid };
struct GridDate {
    GridDateState state = GridDateState::Empty;
    DayNumber day = 0; // when Valid
};
// yy of 50 and above is 19yy, below 50 it is 20yy; month and day must be two digits of a real date.
GridDate ParseGridDate(const QString& text);

// An amount cell: every character other than 0 to 9 is dropped (signs and grouping commas
// included) and the digits read as yen; no digits is 0. Nothing when the text holds a decimal
// point (dropping it would multiply the amount) or the digits do not fit 32 bits.
std::optional<std::int32_t> ParseGridAmount(const QString& text);

// A rate cell: the digits and the first "." are kept, the rest dropped, and the result read as a
// percentage; nothing left is 0. Nothing when the percentage is too large for a rate.
std::optional<std::int64_t> ParseGridRate(const QString& text);

// The cell texts of a row: "yy/mm/dd", "#,##0", "##0.000%".
QString GridDateText(DayNumber day);
QString GridAmountText(std::int64_t yen);
QString GridRateText(std::int64_t rate);

// The question asked before a row is deleted with the right mouse button.
QString DeleteRowQuestion(const T_RIREKI_REC& row);

// Why the first line takes no mark "a new transaction starts here": the first transaction starts
// there anyway.
QString FirstLineMarkText();

// Consecutive rows of the list whose dates lie in different calendar years, at least one of them
// a leap year, the earlier not on 31 December: the periods that cross a year end next to a leap
// year. Pairs of dates (earlier, later), in list order.
std::vector<std::pair<DayNumber, DayNumber>> LeapYearPairs(const RirekiList& list);

// "閏年をまたぐ期間があります。" and one "【earlier～later】" line per pair.
QString LeapYearMessage(const std::vector<std::pair<DayNumber, DayNumber>>& pairs);

} // namespace rivola
