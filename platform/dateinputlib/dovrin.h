#pragma once

/* The date-input library: five blocking windows that let the user pick or type a date.
 *
 * Each call opens its window with the top-left corner at (x, y) in screen coordinates and returns
 * once the user has confirmed (Enter or the button "決定") or cancelled (Escape, "取消" or the close
 * box). The caller passes a buffer and its size (DOVRIN_RESULT_SIZE is always enough); the result
 * is written there as a NUL-terminated text: "yyyymmdd" ("yyyymm" for ShowMonCalendar) of a valid
 * date, or "" when the user cancelled. A typed date that does not exist is refused inside the
 * window and never returned.
 *
 * Texts in and out are UTF-8. Every call returns the length of the result (0: cancelled), or -1
 * when the call could not run: no buffer or one shorter than 9 bytes, no widget application in
 * the process, or a call from a thread other than the application's. The calls must be made from
 * the thread that runs the application's windows. */

#ifdef __cplusplus
extern "C" {
#endif

#define DOVRIN_RESULT_SIZE 256

#if defined(_WIN32)
#define DOVRIN_API __declspec(dllexport)
#else
#define DOVRIN_API __attribute__((visibility("default")))
#endif

/* A month calendar opening on today's month. settingsKeyPath names the settings key under which
 * the picked date is remembered for ShowCalendar2 ("" remembers nothing). */
DOVRIN_API int ShowCalendar(int x, int y, const char* settingsKeyPath, char* result, int resultSize);

/* A month calendar opening on the month after the date last picked in a calendar under
 * settingsKeyPath (on today's month when none was), that day of the month selected. */
DOVRIN_API int ShowCalendar2(int x, int y, const char* settingsKeyPath, char* result, int resultSize);

/* Keyboard entry in the Japanese era: the era and six digits (era year, month, day: 昭和 + 450207
 * is 1970-02-07). The initial value is the date initialYyyymmdd names (none when it names none). */
DOVRIN_API int ShowDyginpEX(int x, int y, const char* initialYyyymmdd, char* result, int resultSize);

/* Keyboard entry in Western digits: eight digits (19700207). settingsKeyPath is not used. */
DOVRIN_API int ShowDysinp(int x, int y, const char* settingsKeyPath, char* result, int resultSize);

/* A year-month calendar opening on today's month; there is no day to choose. */
DOVRIN_API int ShowMonCalendar(int x, int y, char* result, int resultSize);

#ifdef __cplusplus
}
#endif
