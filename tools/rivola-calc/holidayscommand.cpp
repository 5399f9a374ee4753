#include "tools/rivola-calc/holidayscommand.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/holidaycalendar.h"
#include "tools/rivola-calc/output.h"

namespace rivola {
namespace {

constexpr int Sunday = 1;
constexpr int Saturday = 7;
constexpr int MaxYears = 200;

struct DateArgument {
    DayNumber day = 0;
    std::optional<std::string> problem;
};

DateArgument readDate(const char* name, std::string_view text)
{
    const IsoDate date = ReadIsoDate(text);
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (!date.shaped)
        return {0, std::string(name) + " must be a date \"YYYY-MM-DD\": " + quoted};
    if (!date.valid)
        return {0, std::string(name) + " is an impossible date: " + quoted};
    return {date.day, std::nullopt};
}

} // namespace

std::optional<std::string> WriteHolidayCalendar(
    std::string_view from, std::string_view to, const std::function<void(std::string_view)>& out)
{
    const DateArgument first = readDate("FROM", from);
    if (first.problem)
        return first.problem;
    const DateArgument last = readDate("TO", to);
    if (last.problem)
        return last.problem;
    if (last.day < first.day)
        return "TO " + std::string(to) + " is before FROM " + std::string(from);
    if (last.day > AddMonths(first.day, 12 * MaxYears))
        return "FROM and TO are more than " + std::to_string(MaxYears) + " years apart";

    std::string text = "date\tholiday_kind\tsubstitute_kind\tday_off\n";
    for (DayNumber day = first.day; day <= last.day; ++day) {
        const int weekday = DayOfWeek(day);
        const int kind = HolidayKind(day, false);
        const int substituteKind = HolidayKind(day, true);
        const bool dayOff = IsDayOff(day);
        if (weekday != Sunday && weekday != Saturday && substituteKind == 0 && !dayOff)
            continue;
        text += FormatDate("yyyy-mm-dd", day);
        text += '\t';
        text += static_cast<char>('0' + kind);
        text += '\t';
        text += static_cast<char>('0' + substituteKind);
        text += dayOff ? "\tyes\n" : "\tno\n";
        if (text.size() >= 64 * 1024) {
            out(text);
            text.clear();
        }
    }
    out(text);
    return std::nullopt;
}

int RunHolidaysCommand(const std::string& from, const std::string& to)
{
    struct OutputFailed {
        std::string reason;
    };
    try {
        const std::optional<std::string> problem = WriteHolidayCalendar(from, to, [](std::string_view text) {
            std::string failure = WriteToStandardOutput(text);
            if (!failure.empty())
                throw OutputFailed {std::move(failure)};
        });
        if (problem) {
            PrintError("--holidays: " + *problem);
            return 2;
        }
    } catch (const OutputFailed& failed) {
        PrintError("cannot write the calendar to standard output: " + failed.reason);
        return 1;
    }
    return 0;
}

} // namespace rivola
