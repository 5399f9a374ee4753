#pragma once

#include <QFont>
#include <QString>

namespace rivola {

// The font standing in for a Windows font name of the forms ("ＭＳ Ｐゴシック" is IPAPGothic,
// "ＭＳ ゴシック" IPAGothic, "ＭＳ 明朝" IPAMincho, "ＭＳ Ｐ明朝" IPAPMincho), at a pixel size.
QFont UiFont(const QString& windowsName, int pixelSize, bool bold = false);

// The family name that stands in for a Windows font name.
QString FontFamilyFor(const QString& windowsName);

} // namespace rivola
