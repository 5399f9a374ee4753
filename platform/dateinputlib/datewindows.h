#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The windows of the date-input library. Each is a modal dialog: Enter (or "決定") confirms what
// is shown when it is a date that exists, otherwise the reason is shown inside the window and the
// window stays open; Escape (or "取消") cancels. The keyboard-entry windows carry a keypad so that
// they can be used with the mouse alone. Controls carry object names so tests can find them.
namespace dovrin {

// Every window accepts dates in this range: the first day of the first era to the last day a
// four-digit year can write.
QDate FirstDate();
QDate LastDate();

// What the windows share: the message line, the two buttons, the keys.
class DateWindow : public QDialog {
    Q_OBJECT

public:
    // The text shown for the last refused input; empty when none was refused.
    QString message() const;
    // Confirms when what is shown can be taken, else shows why and stays open.
    void confirm();

protected:
    DateWindow(const QString& title, QWidget* parent);
    // Lays out the window: content above, then the message line, the key hint and the buttons.
    void finishLayout(QWidget* content, const QString& keyHint);
    // Checks what is shown; returns the reason it cannot be taken, or "" when it can.
    virtual QString refusal() const = 0;
    void keyPressEvent(QKeyEvent* event) override;
    void showMessage(const QString& text);

private:
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
};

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

// Year and month, no day.
class MonthWindow : public DateWindow {
    Q_OBJECT

public:
    explicit MonthWindow(QDate today, QWidget* parent = nullptr);
    int year() const;
    int month() const;
    void setYearMonth(int year, int month);

protected:
    QString refusal() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSpinBox* m_year;
    QButtonGroup* m_months;
    QString m_typedYear; // digits of a year being typed
};

// Digits typed into one field, with a keypad for the mouse.
class EntryWindow : public DateWindow {
    Q_OBJECT

public:
    QLineEdit* digitsEdit() const { return m_digits; }

protected:
    EntryWindow(const QString& title, int digits, QWidget* parent);
    QWidget* keypad();

    QLineEdit* m_digits;
};

// Eight Western digits, yyyymmdd.
class WesternEntryWindow : public EntryWindow {
    Q_OBJECT

public:
    explicit WesternEntryWindow(QWidget* parent = nullptr);
    // The date typed; invalid while the digits name none.
    QDate picked() const;

protected:
    QString refusal() const override;
};

// An era and six digits, eemmdd.
class EraEntryWindow : public EntryWindow {
    Q_OBJECT

public:
    // Starts with initial in its era; with no valid initial date, the latest era and no digits.
    explicit EraEntryWindow(QDate initial, QWidget* parent = nullptr);
    QDate picked() const;
    QComboBox* eraBox() const { return m_era; }

protected:
    QString refusal() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_era;
};

// The day ShowCalendar2 opens on: the same day of the month after the pick remembered under the
// key (that month's last day when it is shorter), else today.
QDate NextMonthOpening(const QString& settingsKeyPath, QDate today);
// Remembers a calendar pick under the key; nothing for an empty key.
void RememberPick(const QString& settingsKeyPath, QDate picked);

} // namespace dovrin
