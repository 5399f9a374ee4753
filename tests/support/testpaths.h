#pragma once

#include <QString>

namespace rivola::test {

// The folder the build lays our programs into (Rivola1, RivolaUp, rivola-calc).
QString ProgramDir();
QString ProgramPath(const QString& name);

// Writes a file with the given bytes, creating its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

} // namespace rivola::test
