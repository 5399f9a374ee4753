#pragma once

#include <QByteArray>
#include <QString>

// Shift-JIS (code page 932) is the byte measure of every stored text and the encoding of the texts
// exchanged with peers that speak it. All conversions go through here.
namespace rivola {

// The text in code page 932; a character the code page lacks becomes "?".
QByteArray ToSjis(const QString& text);
QString FromSjis(const QByteArray& bytes);

// Bytes the text takes in code page 932.
int SjisByteCount(const QString& text);

// The longest start of the text that fits in maxBytes of code page 932, never splitting a character.
QString CutToSjisBytes(const QString& text, int maxBytes);

// Text read from a file or another program that may be in either encoding: UTF-8 when it starts
// with a UTF-8 byte order mark (which is dropped) or is valid UTF-8 throughout, else code page 932.
QString DecodeUtf8OrSjis(const QByteArray& bytes);

} // namespace rivola
