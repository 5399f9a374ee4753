#pragma once

#include "recalc/casemodel.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the tests of db/ share.
namespace rivola::test {

// Sets the process's AppKey and removes every value the database start-up, the PC registry and
// the shared settings read or write, so each test starts from a fresh user's settings.
void ResetDbSettings();

// The helper program that plays a second process (tests/db/dbhelper.cpp).
QString DbHelperPath();

// The names of the files in a folder, sorted; the folder's use lock is left out.
QStringList FilesIn(const QString& folder);

// A case whose every row carries its version, so a reader can tell a whole case from a mixed one:
// START_KARI = version, rows = baseRows + version % 3, row i has KARIIRE = version, HENSAI = i.
CaseAttributes VersionedAttributes(int seq, int version);
std::vector<T_RIREKI_REC> VersionedHistory(int baseRows, int version);

} // namespace rivola::test
