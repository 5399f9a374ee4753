// Entry of a Japanese era date: the era from its list or its letter key, then six digits, eemmdd.
#include "platform/dateinputlib/eraentrywindow.h"

#include "recalc/era.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <span>
#include <string_view>

namespace dovrin {

namespace {

// The view is read with its explicit length, so era names need not be NUL-terminated.
QString FromU8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Converts a QDate to the day number the era functions work with.
rivola::DayNumber DayOfDate(QDate date)
{
    return rivola::DayNumberFromYmd(date.year(), date.month(), date.day());
}

} // namespace

EraEntryWindow::EraEntryWindow(QDate initial, QWidget* parent)
    : EntryWindow(QStringLiteral("日付の入力（和暦）"), 6, parent)
    , m_era(new QComboBox(this))
{
    setObjectName(QStringLiteral("EraEntryWindow"));
    m_era->setObjectName(QStringLiteral("Era"));
    for (const rivola::JapaneseEra& era : rivola::JapaneseEras())
        m_era->addItem(FromU8(era.name) + QStringLiteral("（") + QLatin1Char(era.letter) + QStringLiteral("）"));
    // Without a usable initial date, the last era in the list is the one selected.
    m_era->setCurrentIndex(m_era->count() - 1);

    // Only dates between FirstDate and LastDate are looked up with EraOf. The era's index is the
    // pointer's offset into the span returned by JapaneseEras.
    if (initial.isValid() && initial >= FirstDate() && initial <= LastDate()) {
        const rivola::JapaneseEra* era = rivola::EraOf(DayOfDate(initial));
        m_era->setCurrentIndex(static_cast<int>(era - rivola::JapaneseEras().data()));
        // Era years count from 1 in the era's first year. For the header's example, 1970 in 昭和
        // gives 45, the leading 45 of 450207.
        const int eraYear = initial.year() - era->startYear + 1;
        // Two digits cannot hold an era year above 99, so such a date leaves the field empty and
        // keeps only its era selected.
        if (eraYear <= 99) {
            m_digits->setText(QStringLiteral("%1%2%3")
                                  .arg(eraYear, 2, 10, QLatin1Char('0'))
                                  .arg(initial.month(), 2, 10, QLatin1Char('0'))
                                  .arg(initial.day(), 2, 10, QLatin1Char('0')));
            // With the initial value selected, the first digit typed replaces all of it.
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
    // The filter turns era letters typed into the field into era choices; see eventFilter.
    m_digits->installEventFilter(this);
    finishLayout(content, QStringLiteral("M・T・S・H・R：元号　Enter：決定　Esc：取消"));
    m_digits->setFocus();
}

// Returns an invalid date until all six digits are there and an era is selected. A day number of 0
// from DayFromEraDate means the digits name no date in that era.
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

// Explains why picked() is invalid, checking the digit count first, then whether the calendar date
// exists at all (era year 0 counts as nonexistent), and only then reporting a real date outside
// the era's span. An empty text means the entry is accepted.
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
    // Converts the era year to a Western one, startYear + eraYear - 1, which is how a calendar
    // date can be checked apart from the era's bounds.
    const int year = era.startYear + eraYear - 1;
    if (eraYear < 1 || !rivola::IsValidYmd(year, text.mid(2, 2).toInt(), text.mid(4, 2).toInt()))
        return QStringLiteral("存在しない日付です：") + typed;
    // A date of the calendar that lies outside the era's years.
    QString span
        = FromU8(era.name) + QStringLiteral("は") + JapaneseDate(DateOfDay(era.start)) + QStringLiteral("から");
    // The last era has no successor, so its span names only where it starts.
    if (index + 1 < eras.size())
        span += JapaneseDate(DateOfDay(eras[index + 1].start - 1)) + QStringLiteral("まで");
    return QStringLiteral("存在しない日付です：") + typed + QStringLiteral("\n（") + span + QStringLiteral("）");
}

// A key press whose single character, upper-cased, matches an era's letter picks that era and is
// swallowed, so it never reaches the digits. For example, 'h' becomes 'H'. Ctrl and Alt
// combinations are let through, and every other event goes to the base filter.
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

} // namespace dovrin
