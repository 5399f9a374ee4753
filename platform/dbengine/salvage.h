#pragma once

#include "platform/dbengine/tabledef.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace rivola {

// A value read back from a damaged table file: null, an integer, a float or a text.
using SalvagedValue = std::variant<std::monostate, std::int64_t, double, QString>;

struct SalvagedRows {
    // One entry per row, its values in the order of the definition's fields.
    std::vector<std::vector<SalvagedValue>> rows;
    // Records found in the file that do not fit the table's layout (a wrong column count or type,
    // a text that is not valid, a key value missing), and rows whose key was found twice.
    std::int64_t refused = 0;
};

// Reads every row that can still be read out of a table file the engine refuses as damaged. The
// file is read page by page, without the engine: a page that is overwritten, missing or cut short
// loses only the rows on it, and a damaged file header only costs the knowledge of which pages
// were free (their stale rows may then come back). The file is only read, never changed.
// Records are read by the layout the file declares while its schema is readable (an older table
// comes back column by column into the definition's fields of the same name), else by the
// definition. Rows come in the order of the pages they were found on; for a table without a
// primary key in the order they were appended. Of two rows with the same key, the first found is
// kept.
SalvagedRows SalvageTableFile(const QString& file, const TableDef& definition);

} // namespace rivola
