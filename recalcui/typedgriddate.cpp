#include "recalcui/typedgriddate.h"

#include "recalc/daynumber.h"

#include <QRegularExpression>

namespace rivola {

QString TypedGridDate(const QString& typed)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:([0-9]{2}|[0-9]{4})([0-9]{2})([0-9]{2})|([0-9]{2}|[0-9]{4})/([0-9]{2})/([0-9]{2}))$"));
    const QRegularExpressionMatch match = form.match(typed);
    if (!match.hasMatch())
        return typed;
    const int first = match.capturedLength(1) > 0 ? 1 : 4;
    const QString year = match.captured(first);
    const QString yy = year.right(2);
    if (year.size() == 4 && YearOfTwoDigitYear(yy.toInt()) != year.toInt())
        return typed;
    return yy + QLatin1Char('/') + match.captured(first + 1) + QLatin1Char('/') + match.captured(first + 2);
}

} // namespace rivola
