#include "util/texttools.h"

#include "platform/os/sjis.h"

#include <limits>

namespace rivola {

bool IsIntegerText(const QString& text)
{
    if (text.isEmpty())
        return true;
    qsizetype i = 0;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        i = 1;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

int ParseYmdDate(const QString& text, QDate& date)
{
    if (text.size() != 8)
        return 1;
    if (!IsIntegerText(text))
        return 2;
    const int year = text.mid(0, 4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    if (year < 1 || !QDate::isValid(year, month, day))
        return 3;
    date = QDate(year, month, day);
    return 0;
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    // Positions are 1-based as in the rule this follows; a missing text has position 0.
    auto position = [](const QString& inside, const QString& what) { return inside.indexOf(what) + 1; };

    if (!startMarker.isEmpty() && !endMarker.isEmpty() && endMarker.contains(startMarker))
        return {};
    qsizetype start = 1;
    if (!startMarker.isEmpty()) {
        const qsizetype at = position(text, startMarker);
        if (at == 0)
            return {};
        start = at + startMarker.size();
    }
    const qsizetype count = endMarker.isEmpty() ? text.size() - start + 1 : position(text, endMarker) - start;
    return count > 0 ? text.mid(start - 1, count) : QString();
}

QString StripText(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return text;
    QString result = text;
    for (qsizetype at = result.indexOf(part); at >= 0; at = result.indexOf(part))
        result.remove(at, part.size());
    return result;
}

QString ToFullWidth(const QString& text)
{
    constexpr int kMaxBytes = 255;
    const auto halfWidthKana = [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            out += QChar(0x3000);
            ++i;
        } else if (c.unicode() > 0x20 && c.unicode() < 0x7F) {
            // The full-width forms U+FF01..U+FF5E lie in the order of ASCII 0x21..0x7E.
            out += QChar(c.unicode() - 0x21 + 0xFF01);
            ++i;
        } else if (halfWidthKana(c)) {
            // The compatibility form joins a letter with its voiced mark (ｶﾞ to ガ).
            qsizetype end = i;
            while (end < text.size() && halfWidthKana(text.at(end)))
                ++end;
            out += text.mid(i, end - i).normalized(QString::NormalizationForm_KC);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return CutToSjisBytes(out, kMaxBytes);
}

} // namespace rivola
