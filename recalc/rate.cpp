#include "recalc/rate.h"

#include "recalc/daynumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace rivola {

std::int64_t RateFromPercent(double percent)
{
    if (!std::isfinite(percent))
        throw std::out_of_range("rate is not a finite number");

    // Shortest round-trip text, e.g. "29.2", "1e+20" or "-1.5e-05".
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, percent);
    if (error != std::errc())
        throw std::out_of_range("rate cannot be converted");

    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    int exponent = 0; // the value is digits x 10^exponent
    for (bool afterPoint = false; p != end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        digits += *p;
        if (afterPoint)
            --exponent;
    }
    if (p != end) { // "e+20", "e-05"
        const char* digitsStart = p + 1 + (p[1] == '+' ? 1 : 0);
        int written = 0;
        std::from_chars(digitsStart, end, written);
        exponent += written;
    }
    exponent += 4; // x 10,000

    std::string whole = digits;
    bool roundUp = false;
    if (exponent >= 0) {
        whole.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const std::size_t dropped = static_cast<std::size_t>(-exponent);
        std::string fraction;
        if (dropped >= whole.size()) {
            fraction = std::string(dropped - whole.size(), '0') + whole;
            whole.clear();
        } else {
            fraction = whole.substr(whole.size() - dropped);
            whole.resize(whole.size() - dropped);
        }
        if (fraction[0] > '5') {
            roundUp = true;
        } else if (fraction[0] == '5') {
            const bool moreThanHalf = fraction.find_first_not_of('0', 1) != std::string::npos;
            const bool lastWholeOdd = !whole.empty() && (whole.back() - '0') % 2 == 1;
            roundUp = moreThanHalf || lastWholeOdd;
        }
    }

    constexpr auto limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    unsigned __int128 value = 0;
    for (const char digit : whole) {
        value = value * 10 + static_cast<unsigned>(digit - '0');
        if (value > limit)
            throw std::out_of_range("rate out of range");
    }
    if (roundUp && ++value > limit)
        throw std::out_of_range("rate out of range");
    const auto magnitude = static_cast<std::int64_t>(value);
    return negative ? -magnitude : magnitude;
}

double PercentFromRate(std::int64_t rate)
{
    return static_cast<double>(rate) / static_cast<double>(RateScale);
}

std::int64_t CeilingRateFor(std::int64_t amount)
{
    if (amount < 100000)
        return 200000;
    if (amount < 1000000)
        return 180000;
    return 150000;
}

namespace {

// The statutory rate and the first day it applies, oldest first. A change of the law is one more
// line here.
struct StatutoryRateChange {
    DayNumber from;
    std::int64_t rate;
};

const StatutoryRateChange statutoryRates[] = {
    {std::numeric_limits<DayNumber>::min(), 50000},
    {DayNumberFromYmd(2020, 4, 1), 30000},
};

} // namespace

std::int64_t StatutoryRateOn(DayNumber day)
{
    std::int64_t rate = statutoryRates[0].rate;
    for (const StatutoryRateChange& change : statutoryRates) {
        if (day >= change.from)
            rate = change.rate;
    }
    return rate;
}

} // namespace rivola
