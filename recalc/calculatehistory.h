#pragma once

#include "recalc/casemodel.h"
#include "recalc/interest.h"
#include "recalc/rirekilist.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rivola {

// The two walks over a history: the recalculation at the statutory ceiling rates (11 columns) and
// the lender's calculation at the contract rates (9 columns and an empty tenth, which the window draws as a thin rule).
enum class ResultKind { Recalc, Lender };

// One row's figures from a walk, before they become display texts. Amounts are whole yen.
struct WalkLine {
    T_RIREKI_REC* row = nullptr; // the history row this line shows
    DayNumber date = 0;
    std::int32_t kariire = 0; // the borrowing as entered
    std::int32_t hensai = 0;
    bool hasDays = false; // false on the first line when no start date is set
    std::int64_t days = 0;
    std::int64_t rate = 0; // the rate applied, percent x 10,000
    std::int64_t interest = 0; // borrowing-day interest included
    std::int64_t principal = 0; // principal repaid
    std::int64_t balance = 0; // Balance after the row; negative = overpaid
    bool hasUnpaidMovement = false;
    std::int64_t unpaidMovement = 0; // + interest left unpaid, - unpaid interest paid off
    std::int64_t overpayment = 0; // overpayment interest of the period (recalculation)
    bool hasUnpaidOverpayment = false;
    std::int64_t unpaidOverpayment = 0; // after the row's settlement (recalculation)
    // The rate an overpayment standing after the row bears, percent x 10,000 (recalculation; only
    // meaningful while balance is negative)
    std::int64_t overpaymentRate = 0;
};

// Receives the lines of a walk one by one, in list order.
using WalkLineSink = std::function<void(const WalkLine& line)>;

// The figures of a walk, one line per row of the list, handed to sink in list order (the first
// line once its rate is settled, which may be at the second row). For the recalculation every
// row's RIRITSU is overwritten with the rate applied; the lender's walk changes no row. Warnings
// (day-count method 1 over three calendar years) go to onWarning, one call per period. Throws
// std::invalid_argument for a method outside 0..5 and std::overflow_error when an amount leaves
// the 64-bit range.
void WalkHistory(ResultKind kind, RirekiList& list, const CaseAttributes& conditions, const WarningHandler& onWarning,
    const WalkLineSink& sink);

// The same over rows held in one array, in list order (for a caller that keeps no list of rows
// allocated one by one); line.row points into rows.
void WalkHistory(ResultKind kind, std::span<T_RIREKI_REC> rows, const CaseAttributes& conditions,
    const WarningHandler& onWarning, const WalkLineSink& sink);

// The same, collected.
std::vector<WalkLine> WalkHistory(
    ResultKind kind, RirekiList& list, const CaseAttributes& conditions, const WarningHandler& onWarning);

// A result table as the wizard's grid shows it: a fixed header line and the lines below it, every
// cell a display text, each line with a reference to its history row. It has at least 49 lines
// below the header and grows to one line per row for longer histories; it never shrinks.
class ResultTable {
public:
    static constexpr int MaxColumns = 11;
    static constexpr int MinimumLines = 49;

    struct Line {
        std::array<std::string, MaxColumns> cells;
        T_RIREKI_REC* row = nullptr;
    };

    explicit ResultTable(ResultKind kind);

    ResultKind kind() const { return m_kind; }
    // 11 for the recalculation; 10 for the lender's table (the tenth always empty).
    int columnCount() const;
    const std::string& header(int column) const { return m_header.at(static_cast<std::size_t>(column)); }
    // Lines below the header.
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    const Line& line(int index) const { return m_lines.at(static_cast<std::size_t>(index)); }
    const std::string& cell(int lineIndex, int column) const
    {
        return line(lineIndex).cells.at(static_cast<std::size_t>(column));
    }

    // Whether a column's cells are centred (the others are right-aligned; header cells are always
    // centred).
    static bool isCentredColumn(int column) { return column == 0 || column == 3 || column == 4; }

private:
    friend void CalculateHistory(ResultTable&, RirekiList&, const CaseAttributes&, bool, const WarningHandler&);

    // Clears every line below the header and grows the table for rowCount rows.
    void prepare(std::size_t rowCount);

    ResultKind m_kind;
    std::array<std::string, MaxColumns> m_header;
    std::vector<Line> m_lines;
};

// The columns of a result table: the recalculation's 11, the lender's 9. The lender's grid in the
// window adds an empty tenth column as a drawn rule (ResultTable::columnCount); it is no part of
// the table written to a file.
int ResultColumnCount(ResultKind kind);

// The header text of a column, 0 to 10.
std::string ResultHeader(int column);

// The display texts of one walked line, as the result tables show them; cells past the kind's
// columns are left empty. Dates are shown "yy/mm/dd" when useWesternDates, else "gee/mm/dd".
void FillResultCells(std::array<std::string, ResultTable::MaxColumns>& cells, const WalkLine& line, ResultKind kind,
    bool useWesternDates);

// Walks the list and fills the target table (Recalc: RecalcList; Lender: HistoryList). Dates are
// shown "yy/mm/dd" when useWesternDates, else "gee/mm/dd". Exceptions as WalkHistory; the table is
// left cleared when one is thrown.
void CalculateHistory(ResultTable& target, RirekiList& list, const CaseAttributes& conditions, bool useWesternDates,
    const WarningHandler& onWarning);

} // namespace rivola
