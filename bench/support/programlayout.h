#pragma once

#include <QString>

namespace rivola::bench {

// Copies the installed layout of the programs (the program folder with the programs, the
// libraries they load, help/ and the rest) from one folder into another, leaving out the database
// the programs keep beside them ("RivolaDB" and "DBPath.ini"), so a copy starts as a fresh
// installation. Returns an empty text, or what could not be copied.
QString CopyProgramLayout(const QString& from, const QString& to);

} // namespace rivola::bench
