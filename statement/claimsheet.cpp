#include "statement/claimsheet.h"

#include "recalc/displayformat.h"
#include "recalc/reliefsought.h"

namespace rivola {
namespace {

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString amount(std::int64_t yen)
{
    return text(FormatAmount(yen));
}

QString yen(std::int64_t value)
{
    return amount(value) + QStringLiteral("円");
}

QString fieldDate(DayNumber day, bool useWesternDates)
{
    return day == 0 ? QString() : text(FormatFieldDate(day, useWesternDates));
}

ClaimLine lineOf(const TransactionClaim& t, DayNumber claimDay, bool useWesternDates)
{
    const auto date = [&](DayNumber day) { return text(FormatTableDate(day, useWesternDates)); };
    const ClaimState state = ClaimStateOf(t, claimDay);
    ClaimLine line;
    line.cells = {date(t.first) + QStringLiteral("～") + date(t.end), amount(t.overpayment), amount(t.interest),
        amount(t.claim), amount(t.debt), date(t.end), date(t.limitation.date), state.text};
    line.urgent = state.urgent;
    return line;
}

} // namespace

ClaimState ClaimStateOf(const TransactionClaim& transaction, DayNumber claimDay)
{
    if (transaction.claim <= 0)
        return {QStringLiteral("—"), false};
    if (transaction.timeBarred)
        return {QStringLiteral("完成"), false};
    const int left = transaction.limitation.date - claimDay;
    return {QStringLiteral("残り%1日").arg(left), left <= ClaimUrgentDays};
}

QString ClaimLineHeader(int column)
{
    static const std::array<QString, ClaimLineColumns> headers {QStringLiteral("期間"), QStringLiteral("過払金"),
        QStringLiteral("過払利息"), QStringLiteral("請求額"), QStringLiteral("残債務"), QStringLiteral("取引終了日"),
        QStringLiteral("時効完成日"), QStringLiteral("状態")};
    return headers.at(static_cast<std::size_t>(column));
}

bool IsClaimAmountColumn(int column)
{
    return column >= 1 && column <= 4;
}

QString ClaimTotalRowName(int row)
{
    static const std::array<QString, ClaimTotalRows> names {
        QStringLiteral("過払金"), QStringLiteral("過払利息"), QStringLiteral("請求額"), QStringLiteral("残債務")};
    return names.at(static_cast<std::size_t>(row));
}

QString ClaimTotalColumnName(int column, bool separateChosen)
{
    // The chosen way is named as such, so a clerk reading either total knows which one is claimed.
    switch (column) {
    case 0:
        return separateChosen ? QStringLiteral("一連") : QStringLiteral("一連（選択）");
    case 1:
        return separateChosen ? QStringLiteral("分断（選択）") : QStringLiteral("分断");
    default:
        return QStringLiteral("差額（分断 − 一連）");
    }
}

ClaimSheet MakeClaimSheet(const CaseAttributes& attributes, const CaseClaim& claim, bool useWesternDates)
{
    ClaimSheet sheet;
    sheet.creditor = QString::fromStdString(attributes.GYOSYA_NAME);
    sheet.debtor = QString::fromStdString(attributes.NAME);
    sheet.claimDay = fieldDate(claim.claimDay, useWesternDates);
    sheet.knewDay = fieldDate(attributes.SITTA_DAY, useWesternDates);
    sheet.demandDay = fieldDate(attributes.SAIKOKU_DAY, useWesternDates);
    sheet.separateChosen = claim.separateChosen;
    sheet.way = claim.separateChosen ? QStringLiteral("分断") : QStringLiteral("一連");
    for (const TransactionClaim& t : claim.chosen().transactions)
        sheet.lines.push_back(lineOf(t, claim.claimDay, useWesternDates));

    const auto figures = [](const WayClaim& way) {
        return std::array<std::int64_t, ClaimTotalRows> {way.overpayment, way.interest, way.claim, way.debt};
    };
    const auto continuous = figures(claim.continuous);
    const auto separate = figures(claim.separate);
    for (std::size_t row = 0; row < ClaimTotalRows; ++row)
        sheet.totals[row] = {amount(continuous[row]), amount(separate[row]), amount(separate[row] - continuous[row])};

    sheet.claimValue = yen(claim.claimValue);
    sheet.stampFee = yen(claim.stampFee);
    sheet.court = text(std::string(CourtName(claim.court)));
    sheet.reliefSought = text(ReliefSoughtText(claim.chosen(), claim.claimDay));
    return sheet;
}

QString ClaimDayTooEarlyText(DayNumber claimDay, DayNumber lastRowDay, bool useWesternDates)
{
    return QStringLiteral("請求日（%1）が最後の取引日（%2）より前です。最後の取引日以降の日を指定して下さい。")
        .arg(fieldDate(claimDay, useWesternDates), fieldDate(lastRowDay, useWesternDates));
}

} // namespace rivola
