#pragma once

#include "recalc/casemodel.h"

// Calendar arithmetic on day numbers (whole days since 30 December 1899, proleptic Gregorian).
namespace rivola {

struct YearMonthDay {
    int year = 0;
    int month = 0; // 1..12
    int day = 0; // 1..31

    friend bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

DayNumber DayNumberFromYmd(int year, int month, int day);
YearMonthDay YmdFromDayNumber(DayNumber day);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidYmd(int year, int month, int day);

// 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int DayOfWeek(DayNumber day);

} // namespace rivola
