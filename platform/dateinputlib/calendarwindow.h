#pragma once

#include "platform/dateinputlib/datewindow.h"

class QCalendarWidget;

namespace dovrin {

// A month calendar with one day selected.
class CalendarWindow : public DateWindow {
    Q_OBJECT

public:
    // Opens on the month of selected, that day selected.
    explicit CalendarWindow(QDate selected, QWidget* parent = nullptr);
    QDate picked() const;

protected:
    QString refusal() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCalendarWidget* m_calendar;
};

// The day ShowCalendar2 opens on: the same day of the month after the pick remembered under the
// key (that month's last day when it is shorter), else today.
QDate NextMonthOpening(const QString& settingsKeyPath, QDate today);
// Remembers a calendar pick under the key; nothing for an empty key.
void RememberPick(const QString& settingsKeyPath, QDate picked);

} // namespace dovrin
