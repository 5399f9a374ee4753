#pragma once

#include "input/dateinput.h"

namespace rivola {

// The date-input windows of the library the program links at start.
class LibraryDateInput final : public DateInputWindows {
public:
    QString showCalendar(int x, int y, const QString& settingsKeyPath) override;
    QString showCalendar2(int x, int y, const QString& settingsKeyPath) override;
    QString showDyginpEx(int x, int y, const QString& todayYyyymmdd) override;
    QString showDysinp(int x, int y, const QString& settingsKeyPath) override;
    QString showMonCalendar(int x, int y) override;
};

} // namespace rivola
