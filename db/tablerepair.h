#pragma once

#include "platform/dbengine/database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace rivola {

// Where the files of a table went when they were moved aside.
struct QuarantinedFiles {
    // False when a file of the table could be neither moved nor deleted; it is then where it was,
    // and so is every other file of the table.
    bool moved = false;
    // The folder that keeps them; empty when the table had none of the files.
    QString folder;
};

// Moves the table's files with the given extensions (".dat", ".idx", ".blb", and the ".dat-journal"
// that belongs to the ".dat") into a dated folder inside the database folder, byte for byte, where
// support can still recover them. A database server has no such files: nothing is moved.
QuarantinedFiles QuarantineTableFiles(
    const QString& databaseFolder, const QString& table, const QStringList& extensions, const QDateTime& now);

struct TableRepair {
    // False when the table's files could not be moved aside, or no table was named; nothing was
    // changed then.
    bool done = false;
    // Rows of the damaged file now in the table again.
    std::int64_t recovered = 0;
    // Records read from the damaged file that the table could not take back: of a layout that is
    // not the table's, with a key found before, or with a value outside its column's range.
    std::int64_t notRecovered = 0;
    // The folder that keeps the damaged files.
    QString quarantineFolder;
    // Set when the table cannot be repaired by this program at all: what to tell the user instead.
    QString notRepairable;
};

// What a database server's table that it reports as damaged needs: its administrator. The server
// keeps its own files, of which this program can read back nothing.
QString ServerTableNotRepairableText();

// Repairs a table whose file the engine refuses as damaged: builds a new table under a temporary
// name in the database folder from every row that can still be read out of the damaged file,
// moves the damaged files into a quarantine folder, and renames the new table into place. A
// table of a name that is not one of the four is only moved aside (the start-up makes what is
// missing). A database server's table is left as it is (notRepairable says why): it has no file
// here to move aside or read rows out of.
TableRepair RepairDamagedTable(const QString& databaseFolder, const QString& table, const QDateTime& now);

} // namespace rivola
