#pragma once

#include <QDate>
#include <QString>

namespace rivola {

// True for the empty text and for a text that reads as a whole as a signed 32-bit decimal integer.
bool IsIntegerText(const QString& text);

// Reads "yyyymmdd". Result 0: a date, written to date. 1: the text is not 8 characters long.
// 2: the text is not an integer. 3: the digits form no valid date. date changes only with 0.
int ParseYmdDate(const QString& text, QDate& date);

// The part of text between the first start marker and the first end marker; either marker may be
// empty (from the start / to the end). Empty when a marker is missing, when the start marker lies
// inside the end marker, or when the end marker comes before the start.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker);

// Removes the part again and again until the text no longer holds it.
QString StripText(const QString& text, const QString& part);

// The text in full-width characters, as the Japanese locale's mapping gives it: printable ASCII
// (letters, digits, points, signs) becomes its full-width form, a blank the ideographic space, and
// half-width katakana full-width katakana (a voiced mark joined to its letter). Everything else
// stays. The result is cut to at most 255 bytes of code page 932, never splitting a character.
QString ToFullWidth(const QString& text);

} // namespace rivola
