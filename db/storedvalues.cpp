/*
 * Converts between the values the tables store and those held in memory. Percents stored as
 * doubles become fixed-point rates and back again. QDates become day numbers counted from
 * 1899-12-30, and Today uses the current local date.
 */
#include "db/storedvalues.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <limits>

namespace rivola {

std::int64_t RateFromStoredPercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // Work on the decimal digits, so that 0.00005 % is exactly half a unit and rounds to even.
    const QString text = QString::number(percent, 'e', QLocale::FloatingPointShortest);
    // For 29.2 the text is "2.92e+01". That gives mantissa "2.92", exponent 1 and two fraction
    // digits, so digits is 292 and shift is 1 - 2 + 4 = 3, giving 292000.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int fractionDigits = point < 0 ? 0 : static_cast<int>(mantissa.size() - point - 1);
    mantissa.remove(QLatin1Char('.'));
    std::int64_t digits = mantissa.toLongLong(); // at most 17 digits
    // value = digits x 10^shift, times 10,000.
    int shift = exponent - fractionDigits + 4;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10;
    // Each multiplication is checked against max/10 first, so a rate that would overflow returns 0
    // instead of wrapping.
    for (; shift > 0; --shift) {
        if (digits > limit)
            return 0;
        digits *= 10;
    }
    if (shift < 0) {
        if (shift < -18)
            return 0; // below half a unit: 17 digits are less than half of 10^19
        std::int64_t divisor = 1;
        for (; shift < 0; ++shift)
            divisor *= 10;
        const std::int64_t quotient = digits / divisor;
        // Doubling the remainder compares it with half the divisor without losing a digit. For
        // 0.00015 %: digits 15, divisor 10, quotient 1, doubled remainder 10. That is a tie with
        // an odd quotient, so the result is 2.
        const std::int64_t twiceRemainder = (digits % divisor) * 2;
        digits = quotient;
        if (twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 != 0))
            ++digits;
    }
    // The sign was removed before rounding, so negatives round symmetrically: -0.00015 gives -2.
    return negative ? -digits : digits;
}

double StoredPercentFromRate(std::int64_t rate)
{
    return static_cast<double>(rate) / 10000.0;
}

DayNumber DayNumberOf(const QDate& date)
{
    // The epoch itself gives 0 and the following day gives 1. Qt's daysTo returns 0 when either
    // date is invalid.
    return static_cast<DayNumber>(QDate(1899, 12, 30).daysTo(date));
}

DayNumber Today()
{
    return DayNumberOf(QDate::currentDate());
}

} // namespace rivola
