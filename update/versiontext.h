#pragma once

#include <QString>

namespace rivola {

// Version texts (the FileVersion of a program file, "1.0.1.2") are compared as plain byte strings
// in code page 932, never numerically: "1.0.1.10" sorts before "1.0.1.9", and the Japanese
// placeholders ("最新バージョン不明") sort after every text of digits and points.
int CompareVersionTexts(const QString& a, const QString& b);

inline bool VersionGreater(const QString& a, const QString& b)
{
    return CompareVersionTexts(a, b) > 0;
}

// The major version: the text before the first ".", or the whole text when it holds none.
QString MajorVersionOf(const QString& version);

// Today's day number, whole days since 30 December 1899 (the unit of "UP_KAKUNIN_DAY").
int DayNumberToday();

} // namespace rivola
