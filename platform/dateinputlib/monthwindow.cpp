// The year-month window: twelve month buttons under a year, moved by the arrow and page keys.
#include "platform/dateinputlib/monthwindow.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace dovrin {

MonthWindow::MonthWindow(QDate today, QWidget* parent)
    : DateWindow(QStringLiteral("年月の選択"), parent)
    , m_year(new QSpinBox(this))
    , m_months(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("MonthWindow"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_year->setObjectName(QStringLiteral("Year"));
    // The spin box's range matches what setYearMonth accepts, so the wheel and its arrows cannot
    // reach a year the keys refuse.
    m_year->setRange(FirstDate().year(), LastDate().year());
    m_year->setSuffix(QStringLiteral("年"));
    m_year->setAlignment(Qt::AlignCenter);
    // Keys go to the window, which moves months and years; the mouse uses the arrows and the wheel.
    m_year->setFocusPolicy(Qt::NoFocus);
    m_year->setMinimumWidth(120);
    auto* yearRow = new QHBoxLayout;
    yearRow->addStretch();
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    layout->addLayout(yearRow);

    auto* grid = new QGridLayout;
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QToolButton(content);
        button->setObjectName(QStringLiteral("Month%1").arg(month));
        button->setText(QStringLiteral("%1月").arg(month));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(56, 32);
        // Button ids are the month numbers 1 to 12, so checkedId() is the month itself, or -1
        // while no month is checked.
        m_months->addButton(button, month);
        // Three months per row: month 5 goes to row 4/3 = 1, column 4%3 = 1.
        grid->addWidget(button, (month - 1) / 3, (month - 1) % 3);
    }
    m_months->setExclusive(true);
    layout->addLayout(grid);
    // A double click on a month confirms it.
    for (QAbstractButton* button : m_months->buttons())
        button->installEventFilter(this);
    // A mouse pick drops any half-typed year, so digits typed before and after the click do not
    // combine.
    connect(m_months, &QButtonGroup::idClicked, this, [this] { m_typedYear.clear(); });

    // The year box and the month buttons take no focus, so the window itself must accept focus to
    // get the keys.
    setFocusPolicy(Qt::StrongFocus);
    finishLayout(content, QStringLiteral("矢印キー：月　PageUp/PageDown：年\n数字4桁：年　Enter：決定　Esc：取消"));
    // When today's year lies outside the range, setYearMonth does nothing and no month is checked.
    // refusal then asks for a month.
    setYearMonth(today.year(), today.month());
    setFocus();
}

int MonthWindow::year() const
{
    return m_year->value();
}

int MonthWindow::month() const
{
    return m_months->checkedId();
}

// A year out of range is ignored whole, leaving both year and month as they were. A month with no
// button, such as -1, sets the year and keeps the current month.
void MonthWindow::setYearMonth(int year, int month)
{
    if (year < FirstDate().year() || year > LastDate().year())
        return;
    m_year->setValue(year);
    if (QAbstractButton* button = m_months->button(month))
        button->setChecked(true);
}

QString MonthWindow::refusal() const
{
    // month() is -1 while no button is checked.
    return month() >= 1 ? QString() : QStringLiteral("月を選んで下さい。");
}

void MonthWindow::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -3;
        break;
    case Qt::Key_Down:
        step = 3;
        break;
    case Qt::Key_PageUp:
        step = -12;
        break;
    case Qt::Key_PageDown:
        step = 12;
        break;
    default:
        break;
    }
    if (step != 0) {
        m_typedYear.clear();
        // Months are counted as year*12 + month-1 so that steps cross year ends. For example,
        // December 2023 plus Right gives 24276+11+1 = 24288, which is January 2024. With no month
        // checked, the step counts from January. A result outside the range is ignored by
        // setYearMonth, so nothing moves.
        const int current = year() * 12 + (month() >= 1 ? month() : 1) - 1 + step;
        setYearMonth(current / 12, current % 12 + 1);
        return;
    }
    const QString text = event->text();
    // Four unmodified digits in a row set the year and keep the month; typing 1, 9, 7, 0 moves to
    // 1970. A year out of range shows the range message and is dropped. Keys other than digits,
    // arrows and page keys leave the digits typed so far in place.
    if (text.size() == 1 && text.front().isDigit() && event->modifiers() == Qt::NoModifier) {
        m_typedYear += text;
        if (m_typedYear.size() == 4) {
            const int typed = m_typedYear.toInt();
            m_typedYear.clear();
            if (typed >= FirstDate().year() && typed <= LastDate().year())
                setYearMonth(typed, month());
            else
                showMessage(RangeMessage());
        }
        return;
    }
    // Every other key goes to DateWindow's own handling.
    DateWindow::keyPressEvent(event);
}

} // namespace dovrin
