// What the keyboard-entry windows share: the field of digits and the keypad that lets the mouse
// alone type them.
#include "platform/dateinputlib/entrywindow.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace dovrin {

// The field takes at most digits characters, and its validator lets in only the digits 0 to 9. The
// text is therefore always a prefix of a full entry, and each subclass checks its length before
// reading it.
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
    // With the input method off, key presses reach the field and its validator directly instead of
    // being composed first.
    m_digits->setAttribute(Qt::WA_InputMethodEnabled, false);
}

QWidget* EntryWindow::keypad()
{
    auto* pad = new QWidget(this);
    pad->setObjectName(QStringLiteral("Keypad"));
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // A key never takes focus, so after a click the keyboard focus stays in the digits field and
    // insert, backspace and clear act at its cursor.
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
        // The keys are laid out like a numeric keypad: 7 to 9 on row 0, 4 to 6 on row 1, 1 to 3 on
        // row 2 and 0 at the bottom left. For example, 5 gives row 2 - 4/3 = 1 and column 4 % 3 =
        // 1.
        const int row = digit == 0 ? 3 : 2 - (digit - 1) / 3;
        const int column = digit == 0 ? 0 : (digit - 1) % 3;
        key(QStringLiteral("Key%1").arg(digit), QString::number(digit), row, column,
            [this, digit] { m_digits->insert(QString::number(digit)); });
    }
    key(QStringLiteral("KeyBack"), QStringLiteral("後退"), 3, 1, [this] { m_digits->backspace(); });
    key(QStringLiteral("KeyClear"), QStringLiteral("消去"), 3, 2, [this] { m_digits->clear(); });
    // Each call builds a new pad whose buttons carry the same object names, and the caller places
    // it in its own layout.
    return pad;
}

} // namespace dovrin
