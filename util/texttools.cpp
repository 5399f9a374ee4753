#include "util/texttools.h"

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

} // namespace rivola
