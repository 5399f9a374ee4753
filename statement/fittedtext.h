#pragma once

#include "statement/statementpainter.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Names, remarks and the note in their boxes: texts of any length kept legible. A text takes one
// line while that line fits at no less than MinOneLinePointSize; a longer one takes two lines
// before its size goes below that.
namespace rivola {

inline constexpr int MinOneLinePointSize = 9;
inline constexpr int MinTwoLinePointSize = 5;

// Draws text left-aligned, margin units from r's left edge, at the canvas's font size or smaller:
// one line down to MinOneLinePointSize, then two lines from that size (or the largest whose two
// lines fit r's height) down to MinTwoLinePointSize; what is still too wide then is condensed. The
// canvas's font size is the same afterwards.
void DrawFittedText(StatementCanvas& canvas, const DeviceRect& r, const QString& text, int margin);

// The text split in two lines of about equal width, as width measures a piece; a line never starts
// with closing punctuation or ends with an opening bracket, and blanks at the break are dropped.
std::pair<QString, QString> SplitInTwoLines(const QString& text, const std::function<int(const QString&)>& width);

// The text broken into lines no wider than room as width measures them, each as full as it can be;
// a line never starts with closing punctuation or ends with an opening bracket where a character
// can be moved to keep that rule. A single character wider than room still takes a line.
std::vector<QString> WrapLines(const QString& text, int room, const std::function<int(const QString&)>& width);

// Draws text from r's top left corner, margin units in from each side, in as many lines as it
// needs at the canvas's font size, or at the largest size down to MinTwoLinePointSize whose lines
// all fit r's height; at that size lines that still do not fit are drawn closer together, never
// left out. The canvas's font size is the same afterwards.
void DrawWrappedText(StatementCanvas& canvas, const DeviceRect& r, const QString& text, int margin);

} // namespace rivola
