#pragma once

#include <QString>
#include <QStringList>

namespace rivola::test {

// The folder the build lays our programs into (Rivola1, RivolaUp, rivola-calc).
QString ProgramDir();
QString ProgramPath(const QString& name);

// Writes a file with the given bytes, creating its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);

} // namespace rivola::test

namespace rivola::test {

// Copies one of our programs into folder (created when missing) under fileName, with the libraries
// the programs link at start, and returns its path; the copy runs with that folder as its program
// folder. Fails the test when it cannot.
QString CopyProgram(const QString& program, const QString& folder, const QString& fileName);

} // namespace rivola::test

namespace rivola::test {

// What one run of a console program printed.
struct ProgramOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one of our built console programs to its end (fails the test when it does not end).
ProgramOutput RunProgram(const QString& program, const QStringList& arguments);

// The messages a program run with RIVOLA_ASK_LOG wrote, one line each.
QStringList AskLogLines(const QString& path);

} // namespace rivola::test
