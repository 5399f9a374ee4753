#pragma once

#include <QString>

#include <optional>
#include <string>

namespace rivola {

// "CASE.json --statement OUT.pdf [--western-dates]": the calculation statement of the case as a
// PDF file, with the case file's names, remarks, start date and balance and the recalculation.
// Dates are in the Japanese era calendar unless westernDates. Returns the exit code: 0 written;
// 1 the file cannot be written (nothing left at its path); 2 an output path that exists and is not a
// regular file (a symbolic link, folder, device, FIFO or socket), a case file that cannot be used
// or a case that cannot be calculated (one message on stderr, nothing written or replaced).
// What the output path names when it exists and is not a regular file ("a folder", "a symbolic
// link", …). A file is written by replacing whatever the path names, so a device, FIFO or folder
// would be replaced by it, and a symbolic link by a file of its own; none of them is a place to
// write a PDF.
std::optional<std::string> UnwritableKind(const QString& outputPath);

int RunStatementCommand(const std::string& casePath, const QString& outputPath, bool westernDates);

} // namespace rivola
