#pragma once

#include "recalc/casemodel.h"
#include "recalc/rirekilist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lines of a lender's transaction history, as pasted from a spreadsheet or read from a CSV, TSV or
// text file: a date, a borrowing, a repayment and optionally a rate per line. Standard C++ only:
// the wizard and rivola-calc both read histories through it.
namespace rivola {

// One line that was read.
struct HistoryLine {
    int lineNumber = 0; // 1-based, in the text given
    DayNumber date = 0;
    std::int32_t borrowing = 0;
    std::int32_t repayment = 0;
    std::optional<std::int64_t> rate; // percent x 10,000; empty = the rate of the row above
};

// One line that could not be read, with the reason (Japanese, shown to the user).
struct RefusedHistoryLine {
    int lineNumber = 0;
    std::string text; // the line as given (UTF-8)
    std::string reason;
};

struct HistoryLines {
    std::vector<HistoryLine> rows;
    std::vector<RefusedHistoryLine> refused;
};

// Reads UTF-8 text (a byte order mark is skipped), one history row per line. Fields are separated
// by tabs when the line holds one, else by runs of blanks when it holds any, else by commas
// (double quotes as in CSV). Full-width digits, letters and signs count as their ASCII forms.
// Dates: 2006/3/10, 2006-03-10, 2006.3.10, 20060310, 06/03/10 and 060310 (two-digit years as the
// history grid reads them), H18.3.10 and H18/3/10 (the era's Latin initial), 平成18年3月10日,
// 令和元年5月1日. Amounts: 1,000 / 1000 / ¥1,000 / 1,000円; empty or "-" is 0; a negative, decimal
// or larger than 32-bit amount is refused. Rates: 29.2 / 29.2% / 29.200％; empty or "-" is none;
// a rate that reads as 0 is refused. In a comma-separated line an amount with thousands separators
// must be quoted ("12,000"): a line in which two neighbouring unquoted cells may be one such amount
// (2006/3/10,,12,000) is refused, since it reads two ways.
// Blank lines are skipped, and so is a first line without any digit (a header); every other line
// that cannot be read is refused with its reason, never guessed.
HistoryLines ReadHistoryLines(std::string_view text);

// The rows of the lines as the grid commits them one after another: each takes its own rate, or
// the rate of the row before it, the first one rateAbove (the last row already in the history, or
// the case rate for an empty history). SEQNO counts on from firstSeqno.
std::vector<T_RIREKI_REC> HistoryRowsFromLines(
    const std::vector<HistoryLine>& lines, std::int64_t rateAbove, std::int32_t firstSeqno);

} // namespace rivola
