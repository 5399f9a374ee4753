#pragma once

#include "recalc/calculatehistory.h"

#include <array>
#include <string>

// A result table as CSV, the way the result pages save it and rivola-calc --csv prints it: the
// header line, then one line per history row, each with the table's own columns
// (ResultColumnCount: the lender's nine, without the window's empty tenth).
namespace rivola {

void AppendResultCsvHeader(std::string& out, ResultKind kind);
void AppendResultCsvLine(
    std::string& out, ResultKind kind, const std::array<std::string, ResultTable::MaxColumns>& cells);

// The table as the window shows it: the header and every line that shows a history row.
std::string ResultTableCsv(const ResultTable& table);

} // namespace rivola
