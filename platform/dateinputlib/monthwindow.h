#pragma once

#include "platform/dateinputlib/datewindow.h"

class QButtonGroup;
class QSpinBox;

namespace dovrin {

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

} // namespace dovrin
