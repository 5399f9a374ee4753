#pragma once

#include <QString>

#include <string>

namespace rivola {

// "CASE.json --statement OUT.pdf [--western-dates]": the calculation statement of the case as a
// PDF file, with the case file's names, remarks, start date and balance and the recalculation.
// Dates are in the Japanese era calendar unless westernDates. Returns the exit code: 0 written;
// 1 the file cannot be written (nothing left at its path); 2 an output path that exists and is not a
// regular file (a symbolic link, folder, device, FIFO or socket), a case file that cannot be used
// or a case that cannot be calculated (one message on stderr, nothing written or replaced).
int RunStatementCommand(const std::string& casePath, const QString& outputPath, bool westernDates);

} // namespace rivola
