#pragma once

#include <QString>

namespace rivola::bench {

// Writes 10,000 cases of 1 to 40 history rows each (about 205,000 rows in all) into the case
// tables of the folder, which must exist and be empty, in one transaction.
void FillTenThousandCases(const QString& databaseFolder);

inline constexpr int kTenThousandCases = 10000;

} // namespace rivola::bench
