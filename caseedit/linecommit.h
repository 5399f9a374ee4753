#pragma once

#include "recalc/casemodel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

// The rules by which a typed line of the history grid becomes a history row.
namespace rivola {

// A line of the grid as it stands when a cell of it commits.
struct TypedLine {
    int column = 1; // the cell that commits, 1 to 4
    int line = 1; // 1-based grid line
    std::array<QString, 4> cells; // date, borrowing, repayment, rate as typed
    QString previousRate; // the rate cell of the line above (empty on line 1)
    std::optional<T_RIREKI_REC> shown; // the row the line already shows, if any
    DayNumber startDay = 0; // the case's start date; 0 = none
    std::int64_t caseRate = 0; // the case's contract rate, percent x 10,000
};

// Why a line is not committed, and what the grid does about it: shows the message (none when
// empty), empties the cell, and puts the cursor on it.
struct LineRefusal {
    int column = 1;
    QString message;
    bool clearCell = false;
    bool selectCell = true;

    friend bool operator==(const LineRefusal&, const LineRefusal&) = default;
};

// The row the line becomes, or why it does not.
using LineCommit = std::variant<T_RIREKI_REC, LineRefusal>;

// The date is read whichever cell commits; an empty date or the untouched mask commits nothing
// without a message, others are refused with the message of the first bad cell. A line that shows
// a row updates it (its input number stays); a new line gets its line number as input number and
// on line 1 the typed rate or, when 0, the case's rate; below line 1 the rate of the line above.
LineCommit CommitTypedLine(const TypedLine& typed);

} // namespace rivola
