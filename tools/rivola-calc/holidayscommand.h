#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rivola {

// Writes the holiday calendar from the date text from to the date text to (each exactly
// "YYYY-MM-DD", to not before from, at most 200 years after it) to out, in pieces: the header
// line, then one tab-separated line per day that is not a plain weekday (a Saturday, a Sunday, a
// holiday or another day off) with the date, HolidayKind without and with the substitute check,
// and "yes" or "no" for IsDayOff. Returns the message for unusable dates, before anything is
// written.
std::optional<std::string> WriteHolidayCalendar(
    std::string_view from, std::string_view to, const std::function<void(std::string_view)>& out);

// "--holidays FROM TO": the calendar on standard output. Returns the exit code: 0; 1 when
// standard output cannot be written; 2 for unusable dates (one message on standard error).
int RunHolidaysCommand(const std::string& from, const std::string& to);

} // namespace rivola
