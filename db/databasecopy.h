#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// A whole database copied from one place to another: between a folder of table files and a
// database server, either way, or into a new folder. The four tables go with every row and the
// same columns.
namespace rivola {

enum class DatabaseCopyOutcome {
    Copied,
    NoDatabase, // the source holds no case tables: nothing was copied
    SameDatabase, // source and target are one database: nothing was copied
    TargetNotEmpty, // the target holds rows and replacing them was not asked for: nothing changed
    LayoutDiffers, // a table of the target has other columns than the source's: nothing changed
};

struct DatabaseCopyResult {
    DatabaseCopyOutcome outcome = DatabaseCopyOutcome::Copied;
    // Copied: the rows now in each table of the target. TargetNotEmpty: the tables of the target
    // that hold rows, with their number.
    std::vector<std::pair<QString, std::int64_t>> rows;
    // LayoutDiffers: the table whose columns differ.
    QString table;
};

// Copies the four tables of the database at source (a folder or a server's address) to target.
// The source is read in one read transaction, so the copy is of one moment however many programs
// save meanwhile; the target is written in one write transaction, so it ends with the whole copy
// or as it was. A table missing in the target is made with the source's columns (a missing target
// folder is made too; the tables made go again when the copy does not happen). A target that
// holds any row is refused unless replace is set; with replace, the target's rows of the four
// tables are replaced, and a table the source lacks is left empty. Failures of either store raise
// EngineError, a value the target cannot take DataAccessError; the target is unchanged then.
DatabaseCopyResult CopyDatabase(const QString& source, const QString& target, bool replace);

// The tables a whole copy takes, in the order it copies them.
QStringList CopiedTables();

} // namespace rivola
