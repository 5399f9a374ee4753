#include "recalc/reliefsought.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/era.h"
#include "recalc/rate.h"

#include <utility>
#include <vector>

namespace rivola {

std::string ComplaintRateText(std::int64_t rate)
{
    if (rate % RateScale == 0)
        return FormatCount(rate / RateScale) + std::string(U8(u8"分"));
    return FormatNumber("0.###", rate, 4) + std::string(U8(u8"％"));
}

namespace {

// An era date as a complaint writes it: an era's first year is 元年 (令和元年5月1日), not 1年.
std::string ComplaintDateText(DayNumber day)
{
    const JapaneseEra* era = EraOf(day);
    if (era == nullptr || YmdFromDayNumber(day).year != era->startYear)
        return FormatDate(U8(u8"ggge\"年\"m\"月\"d\"日\""), day);
    std::string text(era->name);
    text += U8(u8"元年");
    text += FormatDate(U8(u8"m\"月\"d\"日\""), day);
    return text;
}

} // namespace

std::string ReliefSoughtText(const WayClaim& way, DayNumber claimDay)
{
    // The overpayments bearing interest, summed by rate, each rate where it first comes.
    std::vector<std::pair<std::int64_t, std::int64_t>> byRate; // rate, overpayment
    for (const TransactionClaim& transaction : way.transactions) {
        if (transaction.overpayment <= 0 || transaction.rate <= 0)
            continue;
        auto found = byRate.begin();
        while (found != byRate.end() && found->first != transaction.rate)
            ++found;
        if (found == byRate.end())
            byRate.emplace_back(transaction.rate, transaction.overpayment);
        else
            found->second += transaction.overpayment;
    }

    std::string text(U8(u8"被告は、原告に対し、金"));
    text += FormatAmount(way.claim);
    text += U8(u8"円");
    if (byRate.empty()) {
        text += U8(u8"を支払え。");
        return text;
    }
    // Interest runs from the day after the claim day.
    const std::string from = ComplaintDateText(claimDay + 1);
    text += U8(u8"及び");
    for (std::size_t i = 0; i < byRate.size(); ++i) {
        if (i > 0)
            text += U8(u8"並びに");
        text += U8(u8"うち金");
        text += FormatAmount(byRate[i].second);
        text += U8(u8"円に対する");
        text += from;
        text += U8(u8"から支払済みまで年");
        text += ComplaintRateText(byRate[i].first);
        text += U8(u8"の割合による金員");
    }
    text += U8(u8"を支払え。");
    return text;
}

} // namespace rivola
