#include "recalcui/fieldvalues.h"

#include "recalc/rate.h"

#include <cmath>
#include <limits>

namespace rivola {

namespace {

template <typename Whole> Whole truncatedInto(long double value)
{
    const long double whole = std::trunc(value);
    if (!(whole > static_cast<long double>(std::numeric_limits<Whole>::min())))
        return std::numeric_limits<Whole>::min();
    if (whole >= static_cast<long double>(std::numeric_limits<Whole>::max()))
        return std::numeric_limits<Whole>::max();
    return static_cast<Whole>(whole);
}

} // namespace

std::int32_t YenFromField(long double value)
{
    return truncatedInto<std::int32_t>(value);
}

std::int64_t RateFromField(long double value)
{
    return RateFromPercent(static_cast<double>(value));
}

int LineFromField(long double value)
{
    return truncatedInto<int>(value);
}

} // namespace rivola
