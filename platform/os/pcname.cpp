#include "platform/os/pcname.h"

#include <QSysInfo>

namespace rivola {

QString PcName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("UnKnownPCName") : name;
}

} // namespace rivola
