#include "platform/dateinputlib/datewindows.h"

#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalc/era.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace dovrin {

namespace {

const QString kPickSection = QStringLiteral("DATEINPUT");
const QString kPickName = QStringLiteral("LAST_PICK");

QString FromU8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString JapaneseDate(QDate date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString RangeMessage()
{
    return JapaneseDate(FirstDate()) + QStringLiteral("から") + JapaneseDate(LastDate())
        + QStringLiteral("までの日付を入力して下さい。");
}

QDate DateOfDay(rivola::DayNumber day)
{
    const rivola::YearMonthDay ymd = rivola::YmdFromDayNumber(day);
    return QDate(ymd.year, ymd.month, ymd.day);
}

rivola::DayNumber DayOfDate(QDate date)
{
    return rivola::DayNumberFromYmd(date.year(), date.month(), date.day());
}

QPushButton* MakeButton(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

QDate FirstDate()
{
    return DateOfDay(rivola::JapaneseEras().front().start);
}

QDate LastDate()
{
    return QDate(9999, 12, 31);
}

// ---- DateWindow

DateWindow::DateWindow(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    setModal(true);
    setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
}

void DateWindow::finishLayout(QWidget* content, const QString& keyHint)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_message->hide();
    layout->addWidget(m_message);

    auto* hint = new QLabel(keyHint, this);
    hint->setObjectName(QStringLiteral("KeyHint"));
    hint->setStyleSheet(QStringLiteral("color: rgb(80, 80, 80);"));
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = MakeButton(QStringLiteral("OkButton"), QStringLiteral("決定"), this);
    m_cancel = MakeButton(QStringLiteral("CancelButton"), QStringLiteral("取消"), this);
    // The keyboard reaches them through Enter and Escape; Tab stays among the date's own controls.
    ok->setFocusPolicy(Qt::NoFocus);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DateWindow::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The message line's room is kept while it is hidden, so the window does not jump when it shows.
    QSizePolicy keep = m_message->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_message->setSizePolicy(keep);
}

QString DateWindow::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void DateWindow::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void DateWindow::confirm()
{
    const QString reason = refusal();
    if (reason.isEmpty()) {
        showMessage({});
        accept();
        return;
    }
    QApplication::beep();
    showMessage(reason);
}

void DateWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// ---- CalendarWindow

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

// ---- MonthWindow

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
        m_months->addButton(button, month);
        grid->addWidget(button, (month - 1) / 3, (month - 1) % 3);
    }
    m_months->setExclusive(true);
    layout->addLayout(grid);
    // A double click on a month confirms it.
    for (QAbstractButton* button : m_months->buttons())
        button->installEventFilter(this);
    connect(m_months, &QButtonGroup::idClicked, this, [this] { m_typedYear.clear(); });

    setFocusPolicy(Qt::StrongFocus);
    finishLayout(content, QStringLiteral("矢印キー：月　PageUp/PageDown：年\n数字4桁：年　Enter：決定　Esc：取消"));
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
        const int current = year() * 12 + (month() >= 1 ? month() : 1) - 1 + step;
        setYearMonth(current / 12, current % 12 + 1);
        return;
    }
    const QString text = event->text();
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
    DateWindow::keyPressEvent(event);
}

// ---- EntryWindow

EntryWindow::EntryWindow(const QString& title, int digits, QWidget* parent)
    : DateWindow(title, parent)
    , m_digits(new QLineEdit(this))
{
    m_digits->setObjectName(QStringLiteral("Digits"));
    m_digits->setMaxLength(digits);
    m_digits->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), m_digits));
    m_digits->setAlignment(Qt::AlignCenter);
    QFont large = m_digits->font();
    large.setPixelSize(20);
    m_digits->setFont(large);
    m_digits->setMinimumWidth(140);
    m_digits->setAttribute(Qt::WA_InputMethodEnabled, false);
}

QWidget* EntryWindow::keypad()
{
    auto* pad = new QWidget(this);
    pad->setObjectName(QStringLiteral("Keypad"));
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const auto key = [&](const QString& name, const QString& text, int row, int column, auto action) {
        auto* button = new QToolButton(pad);
        button->setObjectName(name);
        button->setText(text);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(40, 28);
        grid->addWidget(button, row, column);
        connect(button, &QToolButton::clicked, this, action);
    };
    for (int digit = 0; digit <= 9; ++digit) {
        const int row = digit == 0 ? 3 : 2 - (digit - 1) / 3;
        const int column = digit == 0 ? 0 : (digit - 1) % 3;
        key(QStringLiteral("Key%1").arg(digit), QString::number(digit), row, column,
            [this, digit] { m_digits->insert(QString::number(digit)); });
    }
    key(QStringLiteral("KeyBack"), QStringLiteral("後退"), 3, 1, [this] { m_digits->backspace(); });
    key(QStringLiteral("KeyClear"), QStringLiteral("消去"), 3, 2, [this] { m_digits->clear(); });
    return pad;
}

// ---- WesternEntryWindow

WesternEntryWindow::WesternEntryWindow(QWidget* parent)
    : EntryWindow(QStringLiteral("日付の入力（西暦）"), 8, parent)
{
    setObjectName(QStringLiteral("WesternEntryWindow"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* prompt
        = new QLabel(QStringLiteral("西暦の年月日を8桁で入力して下さい。\n（例：19700207 は 1970年2月7日）"), content);
    layout->addWidget(prompt);
    layout->addWidget(m_digits);
    layout->addWidget(keypad());
    finishLayout(content, QStringLiteral("Enter：決定　Esc：取消　BackSpace：1字消す"));
    m_digits->setFocus();
}

QDate WesternEntryWindow::picked() const
{
    const QString text = m_digits->text();
    if (text.size() != 8)
        return {};
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    return rivola::IsValidYmd(year, month, day) && year >= 1 ? QDate(year, month, day) : QDate();
}

QString WesternEntryWindow::refusal() const
{
    if (m_digits->text().size() != 8)
        return QStringLiteral("年月日を8桁の数字で入力して下さい。（例：19700207）");
    const QDate date = picked();
    if (!date.isValid())
        return QStringLiteral("存在しない日付です：") + m_digits->text();
    if (date < FirstDate() || date > LastDate())
        return RangeMessage();
    return {};
}

// ---- EraEntryWindow

EraEntryWindow::EraEntryWindow(QDate initial, QWidget* parent)
    : EntryWindow(QStringLiteral("日付の入力（和暦）"), 6, parent)
    , m_era(new QComboBox(this))
{
    setObjectName(QStringLiteral("EraEntryWindow"));
    m_era->setObjectName(QStringLiteral("Era"));
    for (const rivola::JapaneseEra& era : rivola::JapaneseEras())
        m_era->addItem(FromU8(era.name) + QStringLiteral("（") + QLatin1Char(era.letter) + QStringLiteral("）"));
    m_era->setCurrentIndex(m_era->count() - 1);

    if (initial.isValid() && initial >= FirstDate() && initial <= LastDate()) {
        const rivola::JapaneseEra* era = rivola::EraOf(DayOfDate(initial));
        m_era->setCurrentIndex(static_cast<int>(era - rivola::JapaneseEras().data()));
        const int eraYear = initial.year() - era->startYear + 1;
        if (eraYear <= 99) {
            m_digits->setText(QStringLiteral("%1%2%3")
                                  .arg(eraYear, 2, 10, QLatin1Char('0'))
                                  .arg(initial.month(), 2, 10, QLatin1Char('0'))
                                  .arg(initial.day(), 2, 10, QLatin1Char('0')));
            m_digits->selectAll();
        }
    }

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel(
        QStringLiteral("元号を選び、年月日を6桁で入力して下さい。\n（例：昭和 450207 は 昭和45年2月7日）"), content);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout;
    row->addWidget(m_era);
    row->addWidget(m_digits, 1);
    layout->addLayout(row);
    layout->addWidget(keypad());
    m_digits->installEventFilter(this);
    finishLayout(content, QStringLiteral("M・T・S・H・R：元号　Enter：決定　Esc：取消"));
    m_digits->setFocus();
}

QDate EraEntryWindow::picked() const
{
    const QString text = m_digits->text();
    const int index = m_era->currentIndex();
    if (text.size() != 6 || index < 0)
        return {};
    const rivola::DayNumber day = rivola::DayFromEraDate(rivola::JapaneseEras()[static_cast<std::size_t>(index)],
        text.left(2).toInt(), text.mid(2, 2).toInt(), text.mid(4, 2).toInt());
    return day == 0 ? QDate() : DateOfDay(day);
}

QString EraEntryWindow::refusal() const
{
    const QString text = m_digits->text();
    if (text.size() != 6)
        return QStringLiteral("年月日を6桁の数字で入力して下さい。（例：450207）");
    if (picked().isValid())
        return {};
    const std::span<const rivola::JapaneseEra> eras = rivola::JapaneseEras();
    const auto index = static_cast<std::size_t>(m_era->currentIndex());
    const rivola::JapaneseEra& era = eras[index];
    const int eraYear = text.left(2).toInt();
    const QString typed = FromU8(era.name)
        + QStringLiteral("%1年%2月%3日").arg(eraYear).arg(text.mid(2, 2).toInt()).arg(text.mid(4, 2).toInt());
    const int year = era.startYear + eraYear - 1;
    if (eraYear < 1 || !rivola::IsValidYmd(year, text.mid(2, 2).toInt(), text.mid(4, 2).toInt()))
        return QStringLiteral("存在しない日付です：") + typed;
    // A date of the calendar that lies outside the era's years.
    QString span
        = FromU8(era.name) + QStringLiteral("は") + JapaneseDate(DateOfDay(era.start)) + QStringLiteral("から");
    if (index + 1 < eras.size())
        span += JapaneseDate(DateOfDay(eras[index + 1].start - 1)) + QStringLiteral("まで");
    return QStringLiteral("存在しない日付です：") + typed + QStringLiteral("\n（") + span + QStringLiteral("）");
}

bool EraEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_digits && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text().toUpper();
        if (text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const std::span<const rivola::JapaneseEra> eras = rivola::JapaneseEras();
            for (std::size_t i = 0; i < eras.size(); ++i) {
                if (text.front() == QLatin1Char(eras[i].letter)) {
                    m_era->setCurrentIndex(static_cast<int>(i));
                    return true;
                }
            }
        }
    }
    return EntryWindow::eventFilter(watched, event);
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
