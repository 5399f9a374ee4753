#pragma once

#include "recalc/casemodel.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The case file of rivola-calc: one case as UTF-8 JSON, its attributes and its history. Standard
// C++ only: the table command runs without Qt.
namespace rivola {

// The largest case file read; anything longer is refused unread beyond this size + 1 byte.
inline constexpr std::size_t MaxCaseFileBytes = std::size_t(64) * 1024 * 1024;

// Rates as the rate field takes them, in percent.
inline constexpr double MaxPercent = 99.999;

struct CaseFile {
    CaseAttributes attributes;
    std::vector<T_RIREKI_REC> history; // in file order, not yet sorted
    bool useWesternDates = false; // "seireki"
};

// The case read from a file, or the one message that says what is wrong with it (naming the
// field, e.g. "history[2].date: impossible date \"2008-02-30\""). Messages never hold a control
// character, so each is one line.
struct CaseFileResult {
    std::optional<CaseFile> caseFile;
    std::string error;
};

// Reads the case file at path: a regular file, a pipe or a device. At most MaxCaseFileBytes are
// read; a longer input is refused after one byte more, and so is one that cannot be read.
CaseFileResult ReadCaseFile(const std::string& path);

// Reads the case from JSON text; a UTF-8 byte order mark before it is skipped. Besides what JSON
// itself forbids, refuses a key given twice in one object, a field of the wrong type or outside
// its range (rates 0 to MaxPercent, amounts 0 to 2^31 - 1), a date that is not exactly
// "YYYY-MM-DD", and a control character (below U+0020, or U+007F) in a name or the remarks.
CaseFileResult ParseCaseFile(std::string_view json);

} // namespace rivola
