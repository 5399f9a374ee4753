// The month calendar, and the pick ShowCalendar2 remembers for the next time it opens.
#include "platform/dateinputlib/calendarwindow.h"

#include "platform/os/settings.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>

namespace dovrin {

namespace {

const QString kPickSection = QStringLiteral("DATEINPUT");
const QString kPickName = QStringLiteral("LAST_PICK");

// The calendar's header in the Japanese order, "2026年12月": the year (its button shows the year
// field's text, so the field's suffix gives it "年") moved before the month.
void WriteHeaderYearFirst(QCalendarWidget* calendar)
{
    auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    auto* yearButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* monthButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* row = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    if (!yearEdit || !yearButton || !monthButton || !row)
        return;
    yearEdit->setSuffix(QStringLiteral("年"));
    row->removeWidget(monthButton);
    row->insertWidget(row->indexOf(yearButton) + 1, monthButton);
    // The button takes the field's text at each turn of the page; now too.
    yearButton->setText(yearEdit->text());
}

} // namespace

CalendarWindow::CalendarWindow(QDate selected, QWidget* parent)
    : DateWindow(QStringLiteral("日付の選択"), parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("CalendarWindow"));
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setLocale(locale());
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    m_calendar->setDateRange(FirstDate(), LastDate());
    QTextCharFormat sunday;
    sunday.setForeground(QColor(200, 0, 0));
    QTextCharFormat saturday;
    saturday.setForeground(QColor(0, 0, 200));
    m_calendar->setWeekdayTextFormat(Qt::Sunday, sunday);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, saturday);
    m_calendar->setSelectedDate(selected);
    WriteHeaderYearFirst(m_calendar);
    // Enter in the calendar and a double click on a day both confirm.
    connect(m_calendar, &QCalendarWidget::activated, this, &DateWindow::confirm);
    // The calendar's own view takes the keys first; years are moved here.
    if (QWidget* view = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        view->installEventFilter(this);
    finishLayout(m_calendar,
        QStringLiteral("矢印キー：日　PageUp/PageDown：月\nCtrl+PageUp/PageDown：年　Enter：決定　Esc：取消"));
    m_calendar->setFocus();
}

QDate CalendarWindow::picked() const
{
    return m_calendar->selectedDate();
}

QString CalendarWindow::refusal() const
{
    const QDate date = picked();
    return date.isValid() && date >= FirstDate() && date <= LastDate() ? QString() : RangeMessage();
}

bool CalendarWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            const QDate moved = picked().addYears(key->key() == Qt::Key_PageUp ? -1 : 1);
            if (moved.isValid() && moved >= FirstDate() && moved <= LastDate())
                m_calendar->setSelectedDate(moved);
            return true;
        }
    }
    return DateWindow::eventFilter(watched, event);
}

// ---- remembering the last calendar pick

QDate NextMonthOpening(const QString& settingsKeyPath, QDate today)
{
    if (settingsKeyPath.isEmpty())
        return today;
    const QString stored = rivola::Settings(settingsKeyPath).readText(kPickSection, kPickName);
    const QDate last = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
    if (stored.size() != 8 || !last.isValid())
        return today;
    const QDate next = last.addMonths(1); // the month's last day when the day does not exist in it
    return next.isValid() && next >= FirstDate() && next <= LastDate() ? next : last;
}

void RememberPick(const QString& settingsKeyPath, QDate picked)
{
    if (settingsKeyPath.isEmpty())
        return;
    rivola::Settings(settingsKeyPath).writeText(kPickSection, kPickName, picked.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace dovrin
