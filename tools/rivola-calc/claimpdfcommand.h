#pragma once

#include <QString>

#include <string>

namespace rivola {

// "CASE.json --claim YYYY-MM-DD --pdf OUT.pdf": the claim summary of the case on that day written to
// OUT.pdf (one A4 page, dates Western or in the Japanese era calendar as the case file's
// "seireki" says), then the claim printed as
// RunClaimCommand prints it. Returns the exit code: as RunClaimCommand, and 2 for an output path that
// is not a regular file or cannot be written (one Japanese line on standard error, nothing printed,
// nothing left at the path).
int RunClaimPdfCommand(const std::string& casePath, const std::string& claimDayText, const QString& pdfPath);

} // namespace rivola
