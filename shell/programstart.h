#pragma once

#include <QString>

namespace rivola {

// The application's title, which is also the main window's caption.
inline QString ApplicationTitle()
{
    return QStringLiteral("Rivola");
}

// Sets the process's AppKey from the FileVersion of the running program file.
void SetAppKeyFromProgramFile(const QString& programFile);

} // namespace rivola
