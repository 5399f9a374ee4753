#pragma once

#include <QString>

namespace rivola {

// Makes sure the four tables exist in the database folder, converts a case table of the old
// layout (without CHECKBOX), and then takes the shared settings row over into this PC's settings,
// or seeds it from them when the row does not exist yet. Runs on a server or stand-alone PC only,
// under the creation lock. Raises the engine's error when a table cannot be opened, made or
// written.
void EnsureTables(const QString& databaseFolder);

} // namespace rivola
