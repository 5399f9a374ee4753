#include "statement/fittedtext.h"

#include <algorithm>
#include <vector>

namespace rivola {
namespace {

// Japanese line breaking: punctuation and small kana that close, and brackets that open.
bool mayNotStartLine(QChar c)
{
    static const QString closing
        = QStringLiteral("、。，．・：；？！ー）」』】〕｝〉》…‥ぁぃぅぇぉっゃゅょァィゥェォッャュョ,.)]}:;!?%");
    return closing.contains(c);
}

bool mayNotEndLine(QChar c)
{
    static const QString opening = QStringLiteral("（「『【〔｛〈《([{");
    return opening.contains(c);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x3000);
}

} // namespace

std::pair<QString, QString> SplitInTwoLines(const QString& text, const std::function<int(const QString&)>& width)
{
    // Break positions between characters, a surrogate pair kept whole.
    std::vector<qsizetype> breaks;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate())
            breaks.push_back(i);
    }
    const auto allowed = [&](qsizetype i) { return !mayNotStartLine(text.at(i)) && !mayNotEndLine(text.at(i - 1)); };
    const bool anyAllowed = std::any_of(breaks.begin(), breaks.end(), allowed);
    std::pair<QString, QString> best {text, QString()};
    int bestWidth = -1;
    for (const qsizetype i : breaks) {
        if (anyAllowed && !allowed(i))
            continue;
        QString first = text.left(i);
        QString second = text.mid(i);
        while (!first.isEmpty() && isBlank(first.back()))
            first.chop(1);
        while (!second.isEmpty() && isBlank(second.front()))
            second.remove(0, 1);
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int wider = std::max(width(first), width(second));
        if (bestWidth < 0 || wider < bestWidth) {
            bestWidth = wider;
            best = {first, second};
        }
    }
    return best;
}

std::vector<QString> WrapLines(const QString& text, int room, const std::function<int(const QString&)>& width)
{
    std::vector<QString> lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, length);
        i += length - 1;
        if (line.isEmpty() || width(line + c) <= room) {
            line += c;
            continue;
        }
        // Closing punctuation goes to the next line with the character before it, and an opening
        // bracket at the end of a line goes with what it opens.
        QString carried;
        if ((mayNotStartLine(c.front()) || mayNotEndLine(line.back())) && line.size() > 1
            && !line.back().isSurrogate()) {
            carried = line.back();
            line.chop(1);
        }
        lines.push_back(line);
        line = carried + c;
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

void DrawWrappedText(StatementCanvas& canvas, const DeviceRect& r, const QString& text, int margin)
{
    const int size = canvas.fontSize();
    const int inset = canvas.textInset(margin);
    const int room = r.width() - 2 * inset;
    const auto width = [&](const QString& piece) { return canvas.textWidth(piece); };
    std::vector<QString> lines;
    for (int s = size; s >= MinTwoLinePointSize; --s) {
        canvas.setFontSize(s);
        lines = WrapLines(text, room, width);
        if (static_cast<int>(lines.size()) * canvas.textHeight() <= r.height() - inset)
            break;
    }
    const int count = std::max<int>(1, static_cast<int>(lines.size()));
    const int pitch = std::min(canvas.textHeight(), (r.height() - inset) / count);
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.DrawTextBetween(
            r.left, r.right, r.top + inset + static_cast<int>(i) * pitch, lines[i], AlignLeftEdge, margin);
    canvas.setFontSize(size);
}

void DrawFittedText(StatementCanvas& canvas, const DeviceRect& r, const QString& text, int margin)
{
    const int size = canvas.fontSize();
    const int room = r.width() - 2 * canvas.textInset(margin);
    for (int s = size; s >= std::min(size, MinOneLinePointSize); --s) {
        canvas.setFontSize(s);
        if (canvas.textWidth(text) <= room) {
            canvas.DrawTextInRect(r, text, AlignLeftEdge, margin);
            canvas.setFontSize(size);
            return;
        }
    }
    const auto width = [&](const QString& piece) { return canvas.textWidth(piece); };
    for (int s = std::min(size, MinOneLinePointSize); s >= MinTwoLinePointSize; --s) {
        canvas.setFontSize(s);
        // The lines stand as far apart as the font's line height where the box has room for that,
        // else an em apart: Japanese glyphs stay inside their em.
        const int em = canvas.emHeight();
        const int pitch = 2 * canvas.textHeight() <= r.height() ? canvas.textHeight() : em;
        if (2 * em > r.height() && s > MinTwoLinePointSize)
            continue;
        const auto [first, second] = SplitInTwoLines(text, width);
        if (std::max(width(first), width(second)) > room && s > MinTwoLinePointSize)
            continue;
        // The two lines as one block in the middle of the box, each baseline placed as in a line of
        // the font's own height; the smallest size condenses what is still too wide.
        const int blockTop = r.top + (r.height() - 2 * pitch) / 2;
        const int ascent = canvas.textAscent() * pitch / std::max(1, canvas.textHeight());
        canvas.DrawTextBetween(r.left, r.right, blockTop + ascent - canvas.textAscent(), first, AlignLeftEdge, margin);
        canvas.DrawTextBetween(
            r.left, r.right, blockTop + pitch + ascent - canvas.textAscent(), second, AlignLeftEdge, margin);
        break;
    }
    canvas.setFontSize(size);
}

} // namespace rivola
