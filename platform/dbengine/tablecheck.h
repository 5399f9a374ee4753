#pragma once

#include "platform/dbengine/tabledef.h"

#include <QString>

namespace rivola {

enum class TableFileFault {
    None, // the file is a whole table of the definition (or of an older layout of it)
    NotATable, // not a table file at all, or a table file without the table (an empty file)
    Damaged, // a table file whose pages do not agree (the engine's own integrity check)
    WrongLayout, // a table with columns the definition does not know, or without its key
};

// Checks a table file from end to end without changing it: the engine's integrity check over every
// page, then the table's columns against the definition. An older layout that lacks some of the
// definition's columns passes (the tables are converted when they are made sure of). A link is
// never followed.
TableFileFault CheckTableFileWhole(const QString& path, const TableDef& definition);

} // namespace rivola
