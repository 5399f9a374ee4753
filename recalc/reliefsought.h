#pragma once

#include "recalc/claim.h"

#include <cstdint>
#include <string>

// 請求の趣旨: the relief a claim for overpayments asks for, as one sentence of the complaint.
namespace rivola {

// A rate of interest as a complaint writes it: a whole percent in 分 (5 % is 「5分」), any other
// rate in percent with up to three decimals (「5.5％」). UTF-8.
std::string ComplaintRateText(std::int64_t rate);

// The sentence for a way's claim made on claimDay (UTF-8): 「被告は、原告に対し、金{claim}円及びうち
// 金{overpayment}円に対する{the next day, era date}から支払済みまで年{rate}の割合による金員を支払え。」,
// with one 「うち金…に対する…」 clause per distinct rate borne by its transactions' overpayments
// (joined by 「並びに」, in the order the transactions come), or 「被告は、原告に対し、金{claim}円を
// 支払え。」 when no overpayment bears interest.
std::string ReliefSoughtText(const WayClaim& way, DayNumber claimDay);

} // namespace rivola
