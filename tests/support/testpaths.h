#pragma once

#include <QString>

namespace rivola::test {

// The folder the build lays our programs into (Rivola1, RivolaUp, rivola-calc).
QString ProgramDir();
QString ProgramPath(const QString& name);

// Writes a file with the given bytes, creating its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

} // namespace rivola::test

namespace rivola::test {

// Copies one of our programs into folder (created when missing) under fileName and returns its
// path; the copy runs with that folder as its program folder. Fails the test when it cannot.
QString CopyProgram(const QString& program, const QString& folder, const QString& fileName);

} // namespace rivola::test
