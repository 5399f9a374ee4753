#pragma once

#include <QHash>
#include <QString>

struct sqlite3;

namespace rivola {

// The table files of a folder held still for a copy: one connection with every table file
// attached, in one read transaction that has read each file's schema. While the snapshot lives,
// no process can commit a change to any of them (writers wait through their busy timeout), so
// copies of them taken meanwhile belong to one moment: a case row never comes from another save
// than its history rows.
//
// The files are copied through SQLite's own handle of each file. Opening and closing another
// descriptor of a file in this process would drop the locks SQLite holds on it (the system's
// record locks belong to the process and the file, not to the descriptor).
class TableSnapshot {
public:
    // Holds every ".dat" file of the folder (a trailing separator) that SQLite can read as a
    // table file. A file it cannot read at all (damaged beyond its header, or no table file) is
    // left out: nobody can write it either, and it is copied as plain bytes. Throws EngineError
    // when a writer keeps a file locked beyond the busy timeout.
    explicit TableSnapshot(const QString& folder, int busyTimeoutMs);
    ~TableSnapshot();
    TableSnapshot(const TableSnapshot&) = delete;
    TableSnapshot& operator=(const TableSnapshot&) = delete;

    // Whether the file (a name in the folder) is held.
    bool holds(const QString& fileName) const { return m_schemas.contains(fileName); }

    // Copies the bytes of a held file to targetPath, a name that must be free; the copy gets the
    // file's permission bits and time of last change. 0, or the errno value of the failure
    // (ENOSPC for a full disk); nothing is left at targetPath on failure.
    int copyTo(const QString& fileName, const QString& targetPath) const;

private:
    void release() noexcept;

    QString m_folder;
    sqlite3* m_db = nullptr;
    // File name -> the schema it is attached as.
    QHash<QString, QString> m_schemas;
};

} // namespace rivola
