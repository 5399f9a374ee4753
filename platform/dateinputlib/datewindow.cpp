// The base of the date windows: the message line, the two buttons, the keys; and the date range
// and texts every window shares.
#include "platform/dateinputlib/datewindow.h"

#include "recalc/era.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovrin {

namespace {

QPushButton* MakeButton(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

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
    // One Japanese font with its own Latin letters and digits for every text (the program's
    // "ＭＳ Ｐゴシック"): with the default font the kana and kanji of a hint come from another font
    // than its digits.
    QFont japanese(QStringLiteral("IPAPGothic"));
    japanese.setPixelSize(12);
    setFont(japanese);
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

} // namespace dovrin
