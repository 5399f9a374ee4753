#pragma once

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace rivola {

// The date input method: which date-input window a date field opens ("CALENDAR"/"INPUT"), and
// whether the insurance periods use the year-month calendar ("CALENDAR"/"MON_CALENDAR"). Two
// test fields open the windows as currently chosen, so the user can try them.
class DateInputMethodDialog : public QDialog {
    Q_OBJECT

public:
    explicit DateInputMethodDialog(QWidget* owner = nullptr);

    // The method code of the choices shown: calendar ? (next month ? 0 : 1) : (era ? 2 : 3).
    int MethodCode() const;
    // Writes the choices and closes.
    void SetBtnClick();
    // Closes, asking first when the choices differ from those at opening and were not set.
    void reject() override;
    // The test fields: open the window of the choices shown, or the year-month calendar.
    void OpenTest1();
    void OpenTest2();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choiceChanged();
    bool formKey(QKeyEvent* event);
    bool testFieldKey(QKeyEvent* event);

    QRadioButton* m_calendar;
    QRadioButton* m_keyboard;
    QRadioButton* m_nextMonth;
    QRadioButton* m_today;
    QRadioButton* m_era;
    QRadioButton* m_western;
    QButtonGroup* m_mainGroup;
    QButtonGroup* m_calendarGroup;
    QButtonGroup* m_keyboardGroup;
    QWidget* m_calendarChoices;
    QWidget* m_keyboardChoices;
    QCheckBox* m_monCalendar;
    QLineEdit* m_test1;
    QLineEdit* m_test2;
    QPushButton* m_setButton;
    QPushButton* m_closeButton;
    bool m_saved = false;
    int m_openCode = 1;
    bool m_openMonCalendar = false;
};

// Opens the date input method dialog modally over the owner.
void ShowDateInputMethodDialog(QWidget* owner);

} // namespace rivola
