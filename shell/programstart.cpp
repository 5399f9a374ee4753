#include "shell/programstart.h"

#include "platform/os/settings.h"
#include "util/fileversion.h"

namespace rivola {

void SetAppKeyFromProgramFile(const QString& programFile)
{
    SetAppKey(AppKeyFor(FileVersionText(programFile)));
}

} // namespace rivola
