#pragma once

#include <QString>

namespace rivola {

// The FileVersion text stamped into one of our program files by the build ("1.0.0.0"); empty for
// a file without a version block, or one that cannot be read.
QString FileVersionText(const QString& programFile);

} // namespace rivola
