#pragma once

// Inside the table layer only: what a table's file looks like from outside SQLite, and the
// temporary files new tables are built in.
#include <QString>

namespace rivola {

enum class TableFileState {
    Present, // a file with a table file's header
    Missing, // the file is not there (the folder is)
    FolderMissing,
    Denied, // the folder or the file may not be read
    InCreation, // empty or without its header yet: another process is still writing it
};

struct TableFileCheck {
    TableFileState state = TableFileState::Present;
    int systemError = 0;
};

// Looks at a table's file without opening it as a database. folder ends in a separator.
TableFileCheck CheckTableFile(const QString& folder, const QString& file);

// The name a new table is built under before it gets its own: hidden, never a table name, one of
// its own for every build.
QString TemporaryTableName(const QString& table);
// Whether a file name is one of those temporary names (with ".dat" or ".dat-journal").
bool IsTemporaryTableFile(const QString& fileName);

// An exclusive claim on a temporary table file while it is being built: other processes see the
// claim and leave the file alone; a process that dies loses its claim with it.
class BuildClaim {
public:
    BuildClaim() = default;
    ~BuildClaim();
    BuildClaim(const BuildClaim&) = delete;
    BuildClaim& operator=(const BuildClaim&) = delete;

    // Creates the file (it must not exist) and claims it. errno-style error number, 0 on success.
    int createAndClaim(const QString& path);
    // Claims the file this process has just created and opened as fd (the claim takes fd over).
    // EAGAIN, with fd closed, when another process took the file for a left-over in the moment
    // between: it holds the claim and deletes the file.
    int claimCreated(int fd, const QString& path);
    // Claims an existing file when nobody else does; false when it is claimed or gone.
    bool claimExisting(const QString& path);
    void release();

private:
    int m_fd = -1;
};

// Gives a file a new name without replacing a file of that name. Returns 0, EEXIST when the name
// is taken (the file keeps its old name), or another errno value.
int RenameNoReplace(const QString& from, const QString& to);

} // namespace rivola
