#include "platform/os/fonts.h"

namespace rivola {

QString FontFamilyFor(const QString& windowsName)
{
    if (windowsName == QStringLiteral("ＭＳ Ｐゴシック"))
        return QStringLiteral("IPAPGothic");
    if (windowsName == QStringLiteral("ＭＳ ゴシック"))
        return QStringLiteral("IPAGothic");
    if (windowsName == QStringLiteral("ＭＳ 明朝"))
        return QStringLiteral("IPAMincho");
    if (windowsName == QStringLiteral("ＭＳ Ｐ明朝"))
        return QStringLiteral("IPAPMincho");
    return windowsName;
}

QFont UiFont(const QString& windowsName, int pixelSize, bool bold)
{
    QFont font(FontFamilyFor(windowsName));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace rivola
