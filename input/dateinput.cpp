/*
 * Fills a date field through one of several external date-picking windows. SetDateInput installs
 * the object that provides the windows, and DateInput hands it out, falling back to one that
 * cancels every window. AskDate picks the window from a stored setting and parses the yyyyMMdd or
 * yyyyMM text it returns into a day number. It then writes that day to the field's edit, its
 * neighbouring label and its day variable.
 */
#include "input/dateinput.h"

#include "input/usewesterndates.h"
#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalc/displayformat.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace rivola {

namespace {

// Without the library every window counts as cancelled.
class NoDateInput final : public DateInputWindows {
public:
    QString showCalendar(int, int, const QString&) override { return {}; }
    QString showCalendar2(int, int, const QString&) override { return {}; }
    QString showDyginpEx(int, int, const QString&) override { return {}; }
    QString showDysinp(int, int, const QString&) override { return {}; }
    QString showMonCalendar(int, int) override { return {}; }
};

// Not owned here. SetDateInput returns the previous pointer so a caller can put it back; null
// means the fallback is used.
DateInputWindows* installed = nullptr;

QString Formatted(std::u8string_view pattern, DayNumber day)
{
    return QString::fromStdString(FormatDate(U8(pattern), day));
}

} // namespace

DateInputWindows& DateInput()
{
    static NoDateInput none;
    return installed ? *installed : none;
}

DateInputWindows* SetDateInput(DateInputWindows* windows)
{
    DateInputWindows* previous = installed;
    installed = windows;
    return previous;
}

int DateFieldInputCode()
{
    // Reads INPUT in section CALENDAR, passing KeyboardWestern as the default. A number that
    // matches none of AskDate's four cases makes it show no window.
    return Settings(AppKey()).readInteger(
        QStringLiteral("CALENDAR"), QStringLiteral("INPUT"), static_cast<int>(DateInputMethod::KeyboardWestern));
}

QString TodayYyyymmdd()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

DayNumber DayFromLibraryText(const QString& text, int dayForMonthOnly)
{
    // Only 8 digits (year, month, day) or 6 digits (year and month, with the day from
    // dayForMonthOnly) are read. Any other length, a character outside ASCII 0–9, or an impossible
    // date returns 0, which callers treat as no date.
    if (text.size() != 8 && text.size() != 6)
        return 0;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.size() == 8 ? text.mid(6, 2).toInt() : dayForMonthOnly;
    if (!IsValidYmd(year, month, day))
        return 0;
    return DayNumberFromYmd(year, month, day);
}

QString DateFieldText(DayNumber day)
{
    return QString::fromStdString(FormatFieldDate(day, UseWesternDates()));
}

QString DateBesideText(DayNumber day)
{
    // The label beside the field shows the other calendar from the field itself, in full-width
    // parentheses.
    return QStringLiteral("（") + QString::fromStdString(FormatFieldDate(day, !UseWesternDates()))
        + QStringLiteral("）");
}

QString YearMonthText(DayNumber day)
{
    return Formatted(UseWesternDates() ? u8"yyyy\"年\"mm\"月\"" : u8"gggee\"年\"mm\"月\"", day);
}

bool AskDate(QWidget* form, const DateField& field)
{
    const int code = DateFieldInputCode();
    const QString remembered = field.edit->text();
    const QRect frame = form->frameGeometry();
    // The window opens 30 pixels right of and 175 pixels below the top-left corner of the form's
    // outer frame.
    const int x = frame.left() + 30;
    const int y = frame.top() + 175;

    QString result;
    DateInputWindows& windows = DateInput();
    switch (code) {
    case static_cast<int>(DateInputMethod::CalendarNextMonth):
        result = windows.showCalendar2(x, y, AppKey());
        break;
    case static_cast<int>(DateInputMethod::CalendarToday):
        result = windows.showCalendar(x, y, AppKey());
        break;
    case static_cast<int>(DateInputMethod::KeyboardEra):
        // The era keyboard window receives today's date as yyyyMMdd; the other windows receive
        // AppKey.
        result = windows.showDyginpEx(x, y, TodayYyyymmdd());
        break;
    case static_cast<int>(DateInputMethod::KeyboardWestern):
        result = windows.showDysinp(x, y, AppKey());
        break;
    default:
        break;
    }

    const DayNumber day = result.isEmpty() ? 0 : DayFromLibraryText(result);
    if (day == 0) {
        // A cancel or an unreadable answer puts back the text the field had before the window
        // opened. The beside label and the day variable are left untouched.
        field.edit->setText(remembered);
        return false;
    }
    field.edit->setText(DateFieldText(day));
    // beside and day are optional; null ones are skipped.
    if (field.beside)
        field.beside->setText(DateBesideText(day));
    if (field.day)
        *field.day = day;
    return true;
}

} // namespace rivola
