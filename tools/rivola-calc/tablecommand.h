#pragma once

#include "recalc/calculatehistory.h"
#include "tools/rivola-calc/casefile.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rivola {

// A walk that cannot be finished: the row where it stopped, as its index in the case file.
struct RowNotCalculated : std::runtime_error {
    RowNotCalculated(std::size_t fileRow, const std::string& what)
        : std::runtime_error(what)
        , fileRow(fileRow)
    {
    }
    std::size_t fileRow;
};

// Receives the text of a table piece by piece.
using TextSink = std::function<void(std::string_view text)>;

// Writes the result table of the case as tab-separated lines to out: the header line, then one
// line per history row, each cell the text the wizard's grid shows for it (the lender's empty
// tenth column left out). The history is sorted into the case's same-day order first, as the
// wizard sorts it (the case's history is left in that order). A first walk of the figures alone
// finds out whether the case can be calculated and gives the warnings to onWarning; only then is
// the table written, in pieces of at most 64 KB, straight from the second walk, so no table of
// cells is ever built. With csv the lines are those the result pages save (recalc/resultcsv).
// Throws RowNotCalculated before anything is written; what out throws passes through.
void WriteCaseTable(
    CaseFile& file, ResultKind kind, const WarningHandler& onWarning, const TextSink& out, bool csv = false);

// "--table recalc|lender CASE.json": reads the case, runs the walk and prints the table on stdout,
// warnings on stderr; with csv, the same cells as CSV lines. Returns the exit code: 0; 1 when
// standard output cannot be written; 2 for a case file that cannot be used or a case that cannot
// be calculated (one message on stderr, nothing on stdout).
int RunTableCommand(const std::string& casePath, ResultKind kind, bool csv = false);

} // namespace rivola
