#pragma once

#include <QString>

#include <functional>

namespace rivola {

// The points of the conversion of an old case or history table, in order. After each, a start that
// follows a crash still finds every row under the table's own name.
enum class ConversionStep {
    NewTableMade, // the new table exists, empty, under a temporary name
    RowsCopied, // it holds every row
    OldTableReplaced, // it has taken the old table's place in one rename
};

// Makes sure the four tables exist in the database folder, converts a case table of an older
// layout (without CHECKBOX, KABARAI_HOUTEI or the claim's columns BUNDAN, SEIKYU_DAY, SITTA_DAY,
// SAIKOKU_DAY) and a history table without KUGIRI, and then takes the shared settings row over into
// this PC's settings, or seeds it from them when the row does not exist yet. Runs on a server or
// stand-alone PC only, under the creation lock, but is safe when several processes run it at once.
// Raises the engine's error when a table cannot be opened, made or written. afterStep, when given,
// is called after each step of a conversion (the case table's first, then the history table's).
void EnsureTables(const QString& databaseFolder, const std::function<void(ConversionStep)>& afterStep = nullptr);

} // namespace rivola
