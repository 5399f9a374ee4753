#include "caseedit/historytools.h"

#include <algorithm>

namespace rivola {

RateChangeProblem CheckRateChange(std::int64_t rate, int firstLine)
{
    if (rate == 0)
        return RateChangeProblem::NoRate;
    if (firstLine == 0)
        return RateChangeProblem::NoLine;
    return RateChangeProblem::None;
}

QString RateChangeProblemMessage(RateChangeProblem problem)
{
    switch (problem) {
    case RateChangeProblem::NoRate:
        return QStringLiteral("【変更後の利率】を入力して下さい。");
    case RateChangeProblem::NoLine:
        return QStringLiteral("【何行目】を入力して下さい。");
    case RateChangeProblem::None:
        break;
    }
    return {};
}

void ChangeRatesFrom(RirekiList& history, int firstLine, std::int64_t rate)
{
    for (std::size_t i = static_cast<std::size_t>(std::max(firstLine, 1) - 1); i < history.size(); ++i)
        history[i].RIRITSU = rate;
}

bool RangeDeleteOffered(int firstLine, int lastLine)
{
    return firstLine != 0 && lastLine != 0 && firstLine <= lastLine;
}

void DeleteLines(RirekiList& history, int firstLine, int lastLine)
{
    if (firstLine < 1 || lastLine < 1)
        return;
    const auto first = static_cast<std::size_t>(firstLine);
    const std::size_t last = std::min(static_cast<std::size_t>(lastLine), history.size());
    if (first <= last)
        history.removeRange(first - 1, last - first + 1);
}

ScheduleProblem GenerateRepayments(RirekiList& history, ScheduleRequest request)
{
    request.existingRows = history.size();
    const ScheduleProblem problem = CheckSchedule(request);
    if (problem != ScheduleProblem::None)
        return problem;
    const std::vector<T_RIREKI_REC> rows = RepaymentSchedule(request);
    if (!request.keepExisting)
        history.clear();
    for (const T_RIREKI_REC& row : rows)
        history.add(row);
    return ScheduleProblem::None;
}

} // namespace rivola
