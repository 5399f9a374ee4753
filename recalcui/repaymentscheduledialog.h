#pragma once

#include "recalc/repaymentschedule.h"
#include "recalcui/historytooldialog.h"

#include <QDateEdit>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace rivola {

class NumberEdit;

// A date picker whose text is the formatting module's "yyyy/mm/dd"; the day as a day number.
class HistoryDatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit HistoryDatePicker(QWidget* parent = nullptr);
    DayNumber day() const;
    void setDay(DayNumber day);

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
};

// RepaymentScheduleDialog, "推定返済データ一括生成": fills the history with an estimated schedule of monthly
// repayments (RepaymentSchedule), optionally keeping the rows already there.
class RepaymentScheduleDialog : public HistoryToolDialog {
    Q_OBJECT

public:
    explicit RepaymentScheduleDialog(const HistoryToolTarget& target);

    void SBSaveClick() override;

    // The request the controls describe, with the case's start date, rate and history size.
    ScheduleRequest request() const;

private:
    void holidaySettingChanged();

    HistoryDatePicker* m_first = nullptr; // DateTimePicker1
    QCheckBox* m_monthEnd = nullptr; // CheckBox1
    QSpinBox* m_contractDay = nullptr; // SpinEdit1
    HistoryDatePicker* m_last = nullptr; // DateTimePicker2
    NumberEdit* m_amount = nullptr; // NumEdit1
    QComboBox* m_holidays = nullptr; // ComboBox1
    QGroupBox* m_shiftGroup = nullptr; // KyujituH
    QButtonGroup* m_shift = nullptr;
    QCheckBox* m_keep = nullptr; // CheckBox2
};

} // namespace rivola
