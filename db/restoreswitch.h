#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The last part of a restore: the restored tables, built and checked whole in a staging folder
// inside the database folder, take the place of the database's own. The step is recorded first, so
// that a start after the program was killed at any moment finishes the switch (the record is
// there) or drops the staging folder (it is not, and the database was never touched).
namespace rivola {

// The staging folder of a restore, with a trailing separator.
QString RestoreStagingFolder(const QString& databaseFolder);

// The file names a restore may take from a backup: the files of the four tables.
QStringList RestorableTableFiles();

// Called after each step of a switch; tests end the process there.
using RestoreCheckpoint = std::function<void()>;

// Records that the staged files (names in the staging folder) are whole and the switch may go
// ahead. False when the record cannot be written and put on the disk.
bool RecordRestoreSwitch(const QString& databaseFolder, const QStringList& stagedFiles);

// Carries out a recorded switch: the database's table journals go, each staged file takes the
// place of the file of its name, the database's other table files go, and the staging folder
// with its record is removed. Each step can be repeated, so the switch can be finished from
// anywhere it stopped. False when a step failed; the record then stays for the next try.
bool SwitchToRestored(const QString& databaseFolder, const RestoreCheckpoint& checkpoint = nullptr);

enum class InterruptedRestore {
    None, // no restore was cut off
    Finished, // the switch had begun and was completed now
    Undone, // the restore was cut off before the switch: its staging folder went, the database is as it was
    Failed, // the switch could not be completed now (its record stays)
};

// What a start does about a restore that was cut off. The caller holds the folder alone.
InterruptedRestore FinishInterruptedRestore(const QString& databaseFolder);

// True while a restore of the folder has begun its switch and not finished it.
bool RestoreSwitchPending(const QString& databaseFolder);

} // namespace rivola
