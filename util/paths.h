#pragma once

#include <QString>

namespace rivola {

// The platform's folder separator, the one every folder path of ours ends in.
QChar PathSeparator();

// Mode 0: a separator in front unless the path starts with one. Mode 1: a separator at the end
// unless the path ends with one. Mode 2: both. An empty path stays empty.
QString FixSlashes(const QString& path, int mode);

// The folder one level up from an existing folder, with a trailing separator; a root gives itself.
QString ParentFolder(const QString& folder);

} // namespace rivola
