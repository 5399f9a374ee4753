#pragma once

#include <QString>

// Where this process keeps its data. Set by the database start-up (StartDatabase), read by
// every part that touches the tables; the database folder dialog changes them just before the
// program ends.
namespace rivola {

// The folder of the running program, with a trailing separator.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The database folder, normally with a trailing separator; empty before the start-up.
QString DatabaseFolder();
void SetDatabaseFolder(const QString& folder);

// True when the database folder lies on another computer and this PC is a client; false for the
// server or a stand-alone PC. False at program start.
bool IsClient();
void SetIsClient(bool client);

} // namespace rivola
