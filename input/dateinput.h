#pragma once

#include "recalc/casemodel.h"

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Date entry: the five blocking windows of the date-input library and the date field routine that
// opens the one the user chose.
namespace rivola {

// The user's date input method, stored as "CALENDAR"/"INPUT".
enum class DateInputMethod { CalendarNextMonth = 0, CalendarToday = 1, KeyboardEra = 2, KeyboardWestern = 3 };

// The library's windows. Each opens with its top-left corner at (x, y) in screen coordinates,
// blocks until the user has chosen or cancelled and returns "yyyymmdd" ("yyyymm" for the month
// calendar) of a valid date, or "" when cancelled.
class DateInputWindows {
public:
    virtual ~DateInputWindows() = default;
    virtual QString showCalendar(int x, int y, const QString& settingsKeyPath) = 0;
    virtual QString showCalendar2(int x, int y, const QString& settingsKeyPath) = 0;
    virtual QString showDyginpEx(int x, int y, const QString& todayYyyymmdd) = 0;
    virtual QString showDysinp(int x, int y, const QString& settingsKeyPath) = 0;
    virtual QString showMonCalendar(int x, int y) = 0;
};

// The windows in use. The program installs the library's at start; tests install scripted ones.
// With none installed (a program without windows) every call counts as cancelled.
DateInputWindows& DateInput();
// Installs the windows; nullptr removes them. The caller keeps ownership. Returns the previous ones.
DateInputWindows* SetDateInput(DateInputWindows* windows);

// "CALENDAR"/"INPUT" as a date field reads it: missing reads as KeyboardWestern. The raw code is
// returned; one outside 0 to 3 opens nothing.
int DateFieldInputCode();

// Today as "yyyymmdd", the initial value of the era keyboard entry.
QString TodayYyyymmdd();

// The day a library result names: "yyyymmdd" (or "yyyymm" with day) as a day number; 0 for text
// that is not a valid date.
DayNumber DayFromLibraryText(const QString& text, int dayForMonthOnly = 1);

// The texts of a picked date by UseWesternDates: the field text, the text beside the field (the
// other calendar in full-width brackets) and the year-month text.
QString DateFieldText(DayNumber day);
QString DateBesideText(DayNumber day);
QString YearMonthText(DayNumber day);

// A date field of a form: the read-only edit, the label to its right and the stored day.
struct DateField {
    QLineEdit* edit = nullptr;
    QLabel* beside = nullptr;
    DayNumber* day = nullptr;
};

// Opens the user's date input window at (form left + 30, form top + 175). A chosen date is shown
// in the field and beside it and stored in the field's day; returns true. Cancelled (or a method
// code outside 0 to 3): the field keeps its text and nothing changes; returns false.
bool AskDate(QWidget* form, const DateField& field);

} // namespace rivola
