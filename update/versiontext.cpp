#include "update/versiontext.h"

#include "platform/os/sjis.h"

#include <QDate>

namespace rivola {

int CompareVersionTexts(const QString& a, const QString& b)
{
    // QByteArray compares its bytes as unsigned chars.
    return ToSjis(a).compare(ToSjis(b));
}

QString MajorVersionOf(const QString& version)
{
    return version.section(QLatin1Char('.'), 0, 0);
}

int DayNumberToday()
{
    return static_cast<int>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

} // namespace rivola
