#include "util/programicon.h"

#include <QPixmap>

namespace rivola {

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/rivola-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/rivola-256.png"), QSize(256, 256));
    return icon;
}

QPixmap ProgramIconPixmap32()
{
    return QPixmap(QStringLiteral(":/icons/rivola-32.png"));
}

} // namespace rivola
