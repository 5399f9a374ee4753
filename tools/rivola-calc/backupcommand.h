#pragma once

#include <QString>

// The backup and restore of rivola-calc: the program's backup and restore jobs, run without a
// window. Each returns the exit status: 0 done, 1 refused or failed with nothing changed (the
// job's messages on standard error).
namespace rivola {

// Holds the database folder shared, as a started program does, and finishes or undoes a restore
// that was cut off (saying so on standard error). False, with the message on standard error,
// while a restore holds the folder or when a cut-off restore cannot be finished.
bool UseDatabaseAsTheProgramDoes(const QString& databaseFolder);

// A backup of the database folder into the new backup folder target, or, for a target ending in
// ".lzh" or ".cab" (any letter case), into the new backup folder of the target's name without the
// extension, holding one archive of that kind.
int RunBackupCommand(const QString& databaseFolder, const QString& target);

// Restores the backup folder or the archive source into the database folder; the command line is
// the go-ahead the dialog asks for.
int RunRestoreCommand(const QString& databaseFolder, const QString& source);

} // namespace rivola
