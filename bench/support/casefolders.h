#pragma once

#include <QString>

namespace rivola::bench {

// Writes 10,000 cases of 1 to 40 history rows each (about 205,000 rows in all) into the case
// tables of the folder, which must exist and be empty, in one transaction.
void FillTenThousandCases(const QString& databaseFolder);

inline constexpr int kTenThousandCases = 10000;

// A folder with the two case tables holding the 10,000 cases above, made on first use and kept for
// the run (ends with "/"). Benchmarks that change cases work on a copy of it.
const QString& TenThousandCaseFolder();

} // namespace rivola::bench
