#include "recalc/courtfee.h"

#include "recalc/displayformat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

// 別表第一 1項, band by band: up to `upTo` yen, `fee` yen per `step` yen or part of it.
struct FeeBand {
    std::int64_t upTo;
    std::int64_t step;
    std::int64_t fee;
};

constexpr FeeBand feeBands[] = {
    {1'000'000, 100'000, 1'000},
    {5'000'000, 200'000, 1'000},
    {10'000'000, 500'000, 2'000},
    {1'000'000'000, 1'000'000, 3'000},
    {5'000'000'000, 5'000'000, 10'000},
    {std::numeric_limits<std::int64_t>::max(), 10'000'000, 10'000},
};

constexpr std::int64_t summaryCourtLimit = 1'400'000;

} // namespace

std::int64_t StampFeeFor(std::int64_t claimValue)
{
    if (claimValue < 0)
        throw std::invalid_argument("a claim value is never negative");
    std::int64_t fee = 0;
    std::int64_t from = 0;
    for (const FeeBand& band : feeBands) {
        if (claimValue <= from)
            break;
        const std::int64_t part = std::min(claimValue, band.upTo) - from;
        // Rounded up: a part of a step counts as a whole one.
        fee += (part / band.step + (part % band.step != 0 ? 1 : 0)) * band.fee;
        from = band.upTo;
    }
    return fee;
}

Court CourtFor(std::int64_t claimValue)
{
    return claimValue <= summaryCourtLimit ? Court::Summary : Court::District;
}

std::string_view CourtName(Court court)
{
    return court == Court::Summary ? U8(u8"簡易裁判所") : U8(u8"地方裁判所");
}

} // namespace rivola
