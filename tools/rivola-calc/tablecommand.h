#pragma once

#include "recalc/calculatehistory.h"

#include <QString>

#include <cstddef>
#include <string>

namespace rivola {

// The table as tab-separated lines: the header line, then one line per history row (rows of the
// table below the history are not written). The lender's empty tenth column is left out.
std::string ResultTableText(const ResultTable& table, std::size_t rowCount);

// "--table recalc|lender CASE.json": reads the case, sorts its history by the case's same-day
// order, runs the walk and prints the table on stdout, warnings on stderr. Returns the exit code:
// 0, or 2 for a case file that cannot be used (one message on stderr, nothing on stdout).
int RunTableCommand(const QString& casePath, ResultKind kind);

} // namespace rivola
