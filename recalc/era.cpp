#include "recalc/era.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"

namespace rivola {

std::span<const JapaneseEra> JapaneseEras()
{
    static const JapaneseEra eras[] = {
        {DayNumberFromYmd(1868, 1, 1), 1868, U8(u8"明治"), U8(u8"明"), 'M'},
        {DayNumberFromYmd(1912, 7, 30), 1912, U8(u8"大正"), U8(u8"大"), 'T'},
        {DayNumberFromYmd(1926, 12, 25), 1926, U8(u8"昭和"), U8(u8"昭"), 'S'},
        {DayNumberFromYmd(1989, 1, 8), 1989, U8(u8"平成"), U8(u8"平"), 'H'},
        {DayNumberFromYmd(2019, 5, 1), 2019, U8(u8"令和"), U8(u8"令"), 'R'},
    };
    return eras;
}

const JapaneseEra* EraOf(DayNumber day)
{
    const std::span<const JapaneseEra> eras = JapaneseEras();
    for (auto era = eras.rbegin(); era != eras.rend(); ++era) {
        if (day >= era->start)
            return &*era;
    }
    return nullptr;
}

DayNumber DayFromEraDate(const JapaneseEra& era, int eraYear, int month, int day)
{
    const int year = era.startYear + eraYear - 1;
    if (eraYear < 1 || !IsValidYmd(year, month, day))
        return 0;
    const DayNumber result = DayNumberFromYmd(year, month, day);
    return EraOf(result) == &era ? result : 0;
}

} // namespace rivola
