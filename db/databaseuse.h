#pragma once

#include <QString>

// Which processes use a database folder, seen through one lock file in it: every program that
// works on the folder holds a shared lock on the file for as long as it runs, and a restore holds
// it alone. The lock belongs to the open file, not to a path or a process name, so it goes with
// the process however it ends, and other PCs see it through the file sharing's own locks.
namespace rivola {

enum class DatabaseUse {
    Held, // the lock is this process's
    InUse, // another process holds a lock that this one's would conflict with
    Unavailable, // the lock file cannot be made or locked here (a read-only folder): nobody can hold it
};

// The lock file of a database folder. Its extension keeps it out of every copy and backup.
QString DatabaseUseFile(const QString& databaseFolder);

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
