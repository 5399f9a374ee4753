#include "recalc/holidaycalendar.h"

#include "recalc/daynumber.h"

#include <algorithm>
#include <cstdio>

namespace rivola {
namespace {

constexpr int Sunday = 1;

constexpr int key(int month, int day)
{
    return month * 100 + day;
}

// Second and third Monday: w is the weekday of the month's first day (1 = Sunday); a month that
// starts on a Sunday or Monday has its first Monday in the first days, so the count shifts a week.
int nthMondayBase(int year, int month)
{
    int w = DayOfWeek(DayNumberFromYmd(year, month, 1));
    if (w == 1 || w == 2)
        w += 7;
    return w;
}

int secondMonday(int year, int month)
{
    return 17 - nthMondayBase(year, month);
}

int thirdMonday(int year, int month)
{
    return 24 - nthMondayBase(year, month);
}

long long floorDiv(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// floor(y x 0.24242 - floor(y / 4) + 35.84), in exact integers (units of 1/100,000).
int vernalEquinoxDay(int year)
{
    return static_cast<int>(floorDiv(year * 24242LL - 100000LL * floorDiv(year, 4) + 3584000LL, 100000));
}

// floor(y x 0.24204 - floor(y / 4) + 39.01).
int autumnalEquinoxDay(int year)
{
    return static_cast<int>(floorDiv(year * 24204LL - 100000LL * floorDiv(year, 4) + 3901000LL, 100000));
}

struct KeyList {
    int keys[24];
    int count = 0;

    void add(int k) { keys[count++] = k; }
    void remove(int k) { count = static_cast<int>(std::remove(keys, keys + count, k) - keys); }
    bool contains(int k) const { return std::find(keys, keys + count, k) != keys + count; }
};

KeyList holidayKeys(int year)
{
    KeyList list;
    for (const int fixed : {key(1, 1), key(1, 2), key(1, 3), key(2, 11), key(4, 29), key(5, 3), key(5, 5), key(11, 3),
             key(11, 23), key(12, 23)})
        list.add(fixed);
    // Coming of Age Day, second Monday of January, was 15 January until 1999.
    list.add(year >= 2000 ? key(1, secondMonday(year, 1)) : key(1, 15));
    // Marine Day, third Monday of July, was 20 July until 2002.
    list.add(year >= 2003 ? key(7, thirdMonday(year, 7)) : key(7, 20));
    // Respect for the Aged Day, third Monday of September, was 15 September until 2001.
    list.add(year >= 2002 ? key(9, thirdMonday(year, 9)) : key(9, 15));
    // Sports Day, second Monday of October, was 10 October until 1999.
    list.add(year >= 2000 ? key(10, secondMonday(year, 10)) : key(10, 10));
    list.add(key(3, vernalEquinoxDay(year)));
    list.add(key(9, autumnalEquinoxDay(year)));
    list.add(key(5, 4));

    if (year < 2016)
        return list;
    // Mountain Day from 2016; moved next to the Olympic Games in 2020 and 2021.
    list.add(year == 2020 ? key(8, 10) : year == 2021 ? key(8, 8) : key(8, 11));
    // The Emperor's Birthday: 23 December up to 2018, none in 2019, 23 February from 2020.
    if (year >= 2019)
        list.remove(key(12, 23));
    if (year >= 2020)
        list.add(key(2, 23));
    // The enthronement: 30 April, 1 and 2 May, and the ceremony on 22 October 2019.
    if (year == 2019) {
        for (const int k : {key(4, 30), key(5, 1), key(5, 2), key(10, 22)})
            list.add(k);
    }
    // Marine Day and Sports Day moved to July in 2020 and 2021.
    if (year == 2020 || year == 2021) {
        list.remove(key(7, thirdMonday(year, 7)));
        list.remove(key(10, secondMonday(year, 10)));
        const int marineDay = year == 2020 ? 23 : 22;
        list.add(key(7, marineDay));
        list.add(key(7, marineDay + 1)); // Sports Day
    }
    return list;
}

bool isTableHoliday(const YearMonthDay& ymd)
{
    return holidayKeys(ymd.year).contains(key(ymd.month, ymd.day));
}

} // namespace

std::vector<std::string> HolidayTable(int year)
{
    const KeyList list = holidayKeys(year);
    std::vector<std::string> table;
    for (int i = 0; i < list.count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2d%.2d", list.keys[i] / 100, list.keys[i] % 100);
        table.emplace_back(text);
    }
    return table;
}

int HolidayKind(DayNumber date, bool substituteCheck)
{
    const YearMonthDay ymd = YmdFromDayNumber(date);
    if (isTableHoliday(ymd))
        return 1;
    // A substitute holiday ends an unbroken run of holidays and Sundays that holds a holiday on a
    // Sunday. 4 January never is one: 2 and 3 January are holidays of the table.
    if (substituteCheck && !(ymd.month == 1 && ymd.day == 4)) {
        for (DayNumber d = date - 1;; --d) {
            const int kind = HolidayKind(d, false);
            if (kind == 0)
                break;
            if (kind == 1 && DayOfWeek(d) == Sunday)
                return 2;
        }
    }
    if (DayOfWeek(date) == Sunday)
        return 3;
    return 0;
}

bool IsDayOff(DayNumber date)
{
    if (HolidayKind(date - 1, false) == 1)
        return HolidayKind(date, true) > 0 || HolidayKind(date + 1, false) == 1;
    // A substitute holiday always follows a holiday, so no substitute check here.
    return HolidayKind(date, false) > 0;
}

} // namespace rivola
