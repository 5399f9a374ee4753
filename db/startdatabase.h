#pragma once

#include "db/restoreswitch.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace rivola {

// Told while the start-up waits for another PC's creation lock, so the program can show that it
// waits (the wait can last a minute).
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    // Before each pause: how long the start-up has waited so far.
    virtual void waiting(int waitedMs) = 0;
    // The wait is over (the lock went, or the start-up gives up), before any message is shown.
    virtual void finished() = 0;
};

// The start-up could not write what it must (the creation lock, the database folder,
// "DBPath.ini") and stopped there. The text, in Japanese, names the file or folder.
struct StartUpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StartOptions {
    // The program's folder; empty means the folder of the running program file.
    QString programFolder;
    // The pause between two looks at another PC's creation lock.
    int lockWaitMs = 3000;
    // How to pause; empty means sleeping. Tests count the pauses or release the lock meanwhile.
    std::function<void(int milliseconds)> wait;
    // Told about a wait for another PC's creation lock; may be null.
    LockWaitObserver* lockWait = nullptr;
    // The run that follows a repair, which may have moved the case table's damaged file out of
    // the chosen folder: that folder then only needs to exist to be this PC's database.
    bool afterRepair = false;
};

// The database start-up: finds the database folder (or database server), decides whether this PC is a client,
// makes sure a client finds a server, waits while another PC holds the creation lock, and on a
// server or stand-alone PC creates the folder and runs EnsureTables under the lock. Sets
// ProgramFolder(), DatabaseFolder() and IsClient(). Messages go through Ask.
//
// Returns false when the program must end (a message has been shown; nothing else should run).
// Engine errors (CSConM unreadable, EnsureTables failing) are raised as EngineError or
// DataAccessError for the error reporting; the creation lock is released before they leave.
// A file or folder that cannot be written raises StartUpError, a setting that cannot be stored
// SettingsWriteError; the start-up stops there.
//
// With a database server's address in "DBPath.ini" there is no folder to make or classify: the
// start-up connects (asking for a password through AskPassword when the server wants one libpq
// does not have), holds the database through the server's session locks, and every PC builds or
// upgrades the tables under the server's creation lock as a stand-alone PC does. A server that
// cannot be reached gives the drive question; a refused login or missing rights stop the start-up
// with StartUpError naming the server.
bool StartDatabase(const StartOptions& options = {});

// The session lock that stands for "DBCreate.ini" on a database server: its key among the
// server's advisory locks. It belongs to the connection, so a program that ends while it builds
// gives it back and leaves nothing stale.
std::int64_t ServerCreationLockKey();

// "DBPath.ini" in the program folder, and writing the database folder chosen for this PC into it
// (false when the file cannot be written; the file is replaced whole or not at all).
QString DbPathIniFile(const QString& programFolder);
bool WriteDbPathIni(const QString& programFolder, const QString& databaseFolder);

// The message for a file that cannot be written, naming it.
QString CannotWriteFileMessage(const QString& file);

// The texts the start-up shows.
QString NotInKestrumFolderMessage();
QString DriveUnavailableQuestion();
QString NoServerQuestion();
// Another PC holds the creation lock too long: where the lock file lies, to delete it by hand.
QString CreationLockWarning(const QString& databaseFolder);
// The same on a database server, naming it (address without password).
QString ServerCreationLockWarning(const QString& address);
// A database server that refused the login or the database, naming it.
QString ServerRefusedMessage(const QString& address);
// A login that may not use the tables; detail is the engine's text naming the table.
QString ServerNoRightsMessage(const QString& address, const QString& detail);
// The password prompt for a server that asks for a password this run does not have.
QString ServerPasswordPrompt(const QString& address);
// Another PC restores the database; the start-up waited as long as for the creation lock.
QString RestoreRunningWarning();
// What the start-up says about a restore that was cut off.
QString InterruptedRestoreMessage(InterruptedRestore what);

} // namespace rivola
