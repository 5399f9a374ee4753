#pragma once

#include "recalc/repaymentschedule.h"
#include "recalc/rirekilist.h"

#include <QString>

#include <cstdint>

// The tools of the history page as operations on the history. Grid line n shows row n - 1.
namespace rivola {

// The rate change, "利率一括変換": a new rate for every row from a grid line onward.
enum class RateChangeProblem { None, NoRate, NoLine };
RateChangeProblem CheckRateChange(std::int64_t rate, int firstLine);
QString RateChangeProblemMessage(RateChangeProblem problem);
// Sets the rate of the rows shown from firstLine on; dates, amounts, input numbers and order stay.
// A first line beyond the last row changes nothing.
void ChangeRatesFrom(RirekiList& history, int firstLine, std::int64_t rate);

// The range delete, "範囲選択データ一括削除": the action is offered for a pair of lines, first not after
// last, neither 0.
bool RangeDeleteOffered(int firstLine, int lastLine);
// Deletes the rows shown on lines firstLine to lastLine; a last line beyond the last row is taken
// as the last row, a first line beyond it deletes nothing. The rest keep order and input numbers.
void DeleteLines(RirekiList& history, int firstLine, int lastLine);

// The estimated repayments, "推定返済データ一括生成": checks the request (request.existingRows is
// taken from the history) and, when nothing is wrong, appends the schedule to the history, after
// emptying it unless request.keepExisting. A refused request changes nothing.
ScheduleProblem GenerateRepayments(RirekiList& history, ScheduleRequest request);

} // namespace rivola
