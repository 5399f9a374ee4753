#pragma once

#include <cstdint>
#include <string_view>

// What the value of a claim (訴額) decides about filing it: the stamp fee and the court.
namespace rivola {

// The stamp fee (印紙額) of a claim of the given value in whole yen, by 民事訴訟費用等に関する法律
// 別表第一 1項: each band of the value counted on its own part, per step begun. 0 for 0; throws
// std::invalid_argument for a negative value.
std::int64_t StampFeeFor(std::int64_t claimValue);

enum class Court {
    Summary, // 簡易裁判所: a claim of up to 1,400,000 yen (裁判所法 33条1項1号)
    District, // 地方裁判所
};

Court CourtFor(std::int64_t claimValue);

// 「簡易裁判所」 or 「地方裁判所」, UTF-8.
std::string_view CourtName(Court court);

} // namespace rivola
