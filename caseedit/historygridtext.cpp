#include "caseedit/historygridtext.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/rate.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rivola {

namespace {

// Two ASCII digits at position, or -1.
int twoDigits(const QString& text, int position)
{
    const QChar tens = text.at(position);
    const QChar ones = text.at(position + 1);
    if (tens < QLatin1Char('0') || tens > QLatin1Char('9') || ones < QLatin1Char('0') || ones > QLatin1Char('9'))
        return -1;
    return (tens.unicode() - '0') * 10 + (ones.unicode() - '0');
}

} // namespace

GridDate ParseGridDate(const QString& text)
{
    if (text.isEmpty())
        return {GridDateState::Empty, 0};
    if (text == QStringLiteral("  /  /  "))
        return {GridDateState::UntouchedMask, 0};
    if (text.size() != 8 || text.at(2) != QLatin1Char('/') || text.at(5) != QLatin1Char('/'))
        return {GridDateState::Invalid, 0};
    const int yy = twoDigits(text, 0);
    const int month = twoDigits(text, 3);
    const int day = twoDigits(text, 6);
    if (yy < 0 || month < 0 || day < 0)
        return {GridDateState::Invalid, 0};
    const int year = YearOfTwoDigitYear(yy);
    if (!IsValidYmd(year, month, day))
        return {GridDateState::Invalid, 0};
    return {GridDateState::Valid, DayNumberFromYmd(year, month, day)};
}

std::optional<std::int32_t> ParseGridAmount(const QString& text)
{
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            return std::nullopt;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int64_t> ParseGridRate(const QString& text)
{
    QString kept;
    bool point = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            kept.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            kept.append(c);
        }
    }
    bool ok = false;
    const double percent = kept.toDouble(&ok);
    if (!ok)
        return kept.size() <= 1 ? std::optional<std::int64_t>(0) : std::nullopt;
    try {
        return RateFromPercent(percent);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

QString GridDateText(DayNumber day)
{
    return QString::fromStdString(FormatDate("yy/mm/dd", day));
}

QString GridAmountText(std::int64_t yen)
{
    return QString::fromStdString(FormatAmount(yen));
}

QString GridRateText(std::int64_t rate)
{
    return QString::fromStdString(FormatRatePercent(rate));
}

QString FirstLineMarkText()
{
    return QStringLiteral("最初の行には取引の区切りを付けられません。");
}

QString DeleteRowQuestion(const T_RIREKI_REC& row)
{
    return QStringLiteral("このデータを削除しますか？\r\n\r\n") + QStringLiteral("日付＝") + GridDateText(row.DATE)
        + QStringLiteral("\r\n") + QStringLiteral("借入＝") + GridAmountText(row.KARIIRE) + QStringLiteral("\r\n")
        + QStringLiteral("返済＝") + GridAmountText(row.HENSAI) + QStringLiteral("\r\n") + QStringLiteral("利率＝")
        + GridRateText(row.RIRITSU);
}

std::vector<std::pair<DayNumber, DayNumber>> LeapYearPairs(const RirekiList& list)
{
    std::vector<std::pair<DayNumber, DayNumber>> pairs;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const YearMonthDay earlier = YmdFromDayNumber(list[i - 1].DATE);
        const YearMonthDay later = YmdFromDayNumber(list[i].DATE);
        if (earlier.year == later.year)
            continue;
        if (!IsLeapYear(earlier.year) && !IsLeapYear(later.year))
            continue;
        if (earlier.month == 12 && earlier.day == 31)
            continue;
        pairs.emplace_back(list[i - 1].DATE, list[i].DATE);
    }
    return pairs;
}

QString LeapYearMessage(const std::vector<std::pair<DayNumber, DayNumber>>& pairs)
{
    QString text = QStringLiteral("閏年をまたぐ期間があります。");
    for (const auto& [earlier, later] : pairs)
        text += QStringLiteral("\r\n【") + GridDateText(earlier) + QStringLiteral("～") + GridDateText(later)
            + QStringLiteral("】");
    return text;
}

} // namespace rivola
