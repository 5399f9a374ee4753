#pragma once

#include <QString>

namespace rivola {

// The date cell's text from what was typed in its editor. Six digits are yymmdd and eight digits
// yyyymmdd, each with or without the "/" separators; both become "yy/mm/dd", the only form the
// grid holds, so an eight-digit year must lie in 1950 to 2049, the years a two-digit year reads as.
// Anything else is left as typed, and the line rule refuses it with the grid's date message.
QString TypedGridDate(const QString& typed);

} // namespace rivola
