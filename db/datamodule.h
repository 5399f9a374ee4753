#pragma once

#include <QString>

#include <functional>

namespace rivola {

struct StartOptions {
    // The program's folder; empty means the folder of the running program file.
    QString programFolder;
    // The pause between two looks at another PC's creation lock.
    int lockWaitMs = 3000;
    // How to pause; empty means sleeping. Tests count the pauses or release the lock meanwhile.
    std::function<void(int milliseconds)> wait;
};

// The database start-up: finds the database folder, decides whether this PC is a client,
// makes sure a client finds a server, waits while another PC holds the creation lock, and on a
// server or stand-alone PC creates the folder and runs EnsureTables under the lock. Sets
// ProgramFolder(), DatabaseFolder() and IsClient(). Messages go through Ask.
//
// Returns false when the program must end (a message has been shown; nothing else should run).
// Engine errors (CSConM unreadable, EnsureTables failing) are raised as EngineError or
// DataAccessError for the error reporting; the creation lock is released before they leave.
bool DataModuleCreate(const StartOptions& options = {});

// The texts the start-up shows.
QString NotInKestrumFolderMessage();
QString DriveUnavailableQuestion();
QString NoServerQuestion();
QString CreationLockWarning();

} // namespace rivola
