#pragma once

#include <QString>

#include <cstdint>

// Which processes use a database folder, seen through one lock file in it: every program that
// works on the folder holds a shared lock on the file for as long as it runs, and a restore holds
// it alone. The lock belongs to the open file, not to a path or a process name, so it goes with
// the process however it ends, and other PCs see it through the file sharing's own locks.
//
// Given a database server's address instead of a folder, the same holds through the server's
// session locks on a connection this process keeps open while it holds them: shared for every
// program using the database, exclusive for a restore. They go with the connection, so a program
// that ends in any way gives them back.
namespace rivola {

enum class DatabaseUse {
    Held, // the lock is this process's
    InUse, // another process holds a lock that this one's would conflict with
    Unavailable, // the lock file cannot be made or locked here (a read-only folder): nobody can hold it
};

// The lock file of a database folder. Its extension keeps it out of every copy and backup.
QString DatabaseUseFile(const QString& databaseFolder);

// The key of the session lock that stands for the lock file on a database server. Advisory
// locks belong to one database of the server, so other databases on it are not held.
std::int64_t ServerUseLockKey();

// Takes a shared lock on the folder for the rest of this process's run (a second call for the
// same folder keeps the lock it has). InUse while a restore holds the folder.
DatabaseUse HoldDatabaseShared(const QString& databaseFolder);

// The folder to this process alone: the shared lock this process holds is made exclusive, or an
// exclusive one is taken. InUse while any other process holds the folder.
DatabaseUse HoldDatabaseAlone(const QString& databaseFolder);

// Ends what HoldDatabaseAlone took: back to the shared lock when this process held one before,
// else no lock at all.
void ShareDatabaseAgain(const QString& databaseFolder);

// Drops every lock this process holds on the folder.
void ReleaseDatabase(const QString& databaseFolder);

// The folder held alone for one scope.
class DatabaseAlone {
public:
    explicit DatabaseAlone(QString databaseFolder);
    ~DatabaseAlone();
    DatabaseAlone(const DatabaseAlone&) = delete;
    DatabaseAlone& operator=(const DatabaseAlone&) = delete;

    DatabaseUse state() const { return m_state; }

private:
    QString m_folder;
    DatabaseUse m_state;
};

} // namespace rivola
