#pragma once

#include "tools/rivola-calc/casefile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// The database commands of rivola-calc: cases into and out of a database folder through the same
// storage the program uses. Each returns the exit status: 0 done, 1 the storage failed or standard
// output cannot be written, 2 unusable input (nothing stored).
namespace rivola {

// Stores the case file as case seq, or as a new case numbered as the case list numbers one; prints
// the number. When the number cannot be printed the case stays stored and standard error names it.
int RunSaveCommand(const QString& databaseFolder, const std::string& casePath, std::optional<int> seq);

// Prints case seq as a case file.
int RunLoadCommand(const QString& databaseFolder, int seq);

// Prints one line per case: number, creditor, debtor, history rows, separated by tabs; names are
// written through EscapeListField.
int RunListCommand(const QString& databaseFolder);

// Copies case seq with its history rows under a new number (as the case list's duplication does)
// and prints the new number.
int RunDuplicateCommand(const QString& databaseFolder, int seq);

// Prints a case file built from the transaction history in the file at path (UTF-8 or code page
// 932) through ReadHistoryLines: rows without a rate take the one of the row before, the first one
// rateText (percent), which is also the contract rate. Refused lines go to standard error, one per
// line with its number and reason; then nothing is printed and the status is 2. So is a file of
// more than MaxCaseFileBytes or of more than MaxHistoryRows history lines.
int RunHistoryFromCommand(const QString& path, const std::optional<std::string>& rateText);

// The case as a case file that ParseCaseFile reads back to the same case.
QByteArray WriteCaseFile(const CaseFile& caseFile);

// A stored name as one field of a --list line: a backslash becomes "\\", a tab "\t", a line
// break "\n" or "\r", any other control character (below U+0020, or U+007F) "\xHH".
QString EscapeListField(const QString& text);

} // namespace rivola
