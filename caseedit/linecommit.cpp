#include "caseedit/linecommit.h"

#include "caseedit/historygridtext.h"

namespace rivola {

namespace {

LineRefusal refused(int column, const QString& message, bool clearCell)
{
    return LineRefusal {column, message, clearCell, true};
}

} // namespace

LineCommit CommitTypedLine(const TypedLine& typed)
{
    const GridDate date = ParseGridDate(typed.cells[0]);
    // Leaving an empty date cell is no commit at all; the cursor goes on as the key says.
    if (typed.column == 1 && date.state == GridDateState::Empty)
        return LineRefusal {1, QString(), false, false};
    if (typed.column == 1 && date.state == GridDateState::UntouchedMask)
        return LineRefusal {1, QString(), true, false};
    if (date.state == GridDateState::Empty)
        return refused(1, QString(), false);
    if (date.state == GridDateState::UntouchedMask)
        return refused(1, QString(), true);
    if (date.state == GridDateState::Invalid)
        return refused(1, QStringLiteral("日付が不正です。"), true);
    if (typed.startDay != 0 && typed.startDay > date.day)
        return refused(1, QStringLiteral("計算開始日より前の日付の入力はできません。"), true);
    const std::optional<std::int32_t> kariire = ParseGridAmount(typed.cells[1]);
    if (!kariire)
        return refused(2, QStringLiteral("金額が不正です。"), false);
    const std::optional<std::int32_t> hensai = ParseGridAmount(typed.cells[2]);
    if (!hensai)
        return refused(3, QStringLiteral("金額が不正です。"), false);
    const std::optional<std::int64_t> rate = ParseGridRate(typed.cells[3]);
    if (!rate)
        return refused(4, QStringLiteral("利率が不正です。"), false);

    if (typed.shown) {
        T_RIREKI_REC row = *typed.shown;
        row.DATE = date.day;
        row.KARIIRE = *kariire;
        row.HENSAI = *hensai;
        row.RIRITSU = *rate;
        return row;
    }
    T_RIREKI_REC added;
    added.DATE = date.day;
    added.KARIIRE = *kariire;
    added.HENSAI = *hensai;
    added.SEQNO = typed.line;
    // A new line below the first carries the rate of the line above; the typed one is not read.
    if (typed.line == 1)
        added.RIRITSU = *rate != 0 ? *rate : typed.caseRate;
    else
        added.RIRITSU = ParseGridRate(typed.previousRate).value_or(0);
    return added;
}

} // namespace rivola
