// Entry of a Western date as eight digits, yyyymmdd.
#include "platform/dateinputlib/westernentrywindow.h"

#include "recalc/daynumber.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dovrin {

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
    // The digits field built by EntryWindow gets a row of its own here.
    layout->addWidget(m_digits);
    layout->addWidget(keypad());
    finishLayout(content, QStringLiteral("Enter：決定　Esc：取消　BackSpace：1字消す"));
    m_digits->setFocus();
}

// The eight digits split as yyyy mm dd, so 19700207 gives 1970, 2 and 7. Year 0000 gives an
// invalid date whatever IsValidYmd says of it.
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

// Checks, in order, the digit count, whether the date exists, and whether it is within range; an
// empty text accepts the entry. An existing date outside FirstDate..LastDate is valid in picked()
// but refused here.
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

} // namespace dovrin
