#pragma once

#include <QString>

namespace rivola {

// Free bytes on the volume that holds the folder, as this user may use them; 0 when the volume
// cannot be asked.
qint64 DiskFreeBytes(const QString& folder);

} // namespace rivola
