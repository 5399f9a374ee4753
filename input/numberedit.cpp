#include "input/numberedit.h"

#include "recalc/displayformat.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>
#include <optional>
#include <string>

namespace rivola {
namespace {

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

// The same test the base edit uses to decide whether a key event inserts its text, so that no
// event this control passes on can insert anything.
bool insertsText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

} // namespace

NumberEdit::NumberEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxDegits(9);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Numbers only: the input method stays off while the control has the focus.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // A move-drag out of the edit would delete the dragged characters behind Value's back.
    setDragEnabled(false);
}

void NumberEdit::setComma(bool on)
{
    m_lastRefusal.clear();
    if (on && m_zeroFormat)
        return refuse(QStringLiteral("Commaは、ZeroFormatがTrueの場合、Falseを指定して下さい。"));
    if (on && m_fixZeroFormat)
        return refuse(QStringLiteral("Commaは、FixZeroFormatがTrueの場合、Falseを指定して下さい。"));
    if (m_value > 999)
        return refuse(QStringLiteral("Commaの変更は，Valueを「０」にしてから行って下さい。"));
    m_comma = on;
}

void NumberEdit::setCanNegative(bool on)
{
    m_lastRefusal.clear();
    m_canNegative = on;
}

void NumberEdit::setLeadingChar(QChar c)
{
    m_lastRefusal.clear();
    m_leadingChar = c;
}

void NumberEdit::setZeroDisplay(bool on)
{
    m_lastRefusal.clear();
    m_zeroDisplay = on;
}

void NumberEdit::setMaxDegits(int n)
{
    m_lastRefusal.clear();
    if (n < 1 || n > 15)
        return refuse(QStringLiteral("MaxDegitsは、1～15の範囲で指定して下さい。"));
    if (n + m_fixDecimal > 15)
        setFixDecimal(15 - n);
    m_maxDegits = n;
    m_valueLimit = 1;
    for (int i = 0; i < n; ++i)
        m_valueLimit *= 10;
}

void NumberEdit::setValue(long double x)
{
    m_lastRefusal.clear();
    // Not a number a user could see or type; keep the current one.
    if (!std::isfinite(x))
        return;
    render(x);
}

void NumberEdit::setFixDecimal(int n)
{
    m_lastRefusal.clear();
    if (n < 0 || n > 14)
        return refuse(QStringLiteral("FixDecimalは、0～14の範囲で指定して下さい。"));
    if (n > 0 && m_zeroFormat)
        return refuse(QStringLiteral("FixDecimalは、ZeroFormatがTrueの場合、0を指定して下さい。"));
    if (n + m_maxDegits > 15)
        setMaxDegits(15 - n);
    m_fixDecimal = n;
}

void NumberEdit::setZeroFormat(bool on)
{
    m_lastRefusal.clear();
    if (on && m_fixDecimal > 0)
        return refuse(QStringLiteral("ZeroFormatは、FixDecimalが0以外の場合、Falseを指定して下さい。"));
    if (on && m_comma)
        return refuse(QStringLiteral("ZeroFormatは、CommaがTrueの場合、Falseを指定して下さい。"));
    if (on && m_fixZeroFormat)
        return refuse(QStringLiteral("ZeroFormatは、FixZeroFormatがTrueの場合、Falseを指定して下さい。"));
    m_zeroFormat = on;
}

void NumberEdit::setFixZeroFormat(bool on)
{
    m_lastRefusal.clear();
    if (on && m_fixDecimal == 0)
        return refuse(QStringLiteral("FixZeroFormatは、FixDecimalが0の場合、Falseを指定して下さい。"));
    if (on && m_zeroFormat)
        return refuse(QStringLiteral("FixZeroFormatは、ZeroFormatがTrueの場合、Falseを指定して下さい。"));
    if (on && m_comma)
        return refuse(QStringLiteral("FixZeroFormatは、CommaがTrueの場合、Falseを指定して下さい。"));
    m_fixZeroFormat = on;
}

void NumberEdit::setAutoSelect(bool on)
{
    m_lastRefusal.clear();
    m_autoSelect = on;
}

void NumberEdit::render(long double x)
{
    // Without decimals to type, a fraction is rounded away, halves away from zero.
    if (m_fixDecimal == 0 && EditNumberDecimals(x) > 0)
        x = RoundEditNumber(x, 0);
    if (x == 0)
        x = 0; // minus zero counts as not negative
    m_value = x;

    QString sign;
    QString digits;
    if (!m_zeroDisplay && x == 0) {
        m_shownDecimals = 0;
        m_pointTyped = false;
        m_keepDecimals = false;
        m_typing = false;
    } else {
        if (x < 0) {
            sign = QStringLiteral("-");
            x = -x;
        }
        if (!m_keepDecimals) {
            if (!m_typing && m_fixZeroFormat && x != 0)
                m_shownDecimals = m_fixDecimal;
            else
                m_shownDecimals = EditNumberDecimals(x);
        }
        m_keepDecimals = false;
        m_typing = false;
        if (m_shownDecimals > 0)
            m_pointTyped = true;

        const std::string text
            = FormatEditNumber(x, m_shownDecimals, EditNumberStyle {m_comma, m_zeroFormat, m_maxDegits});
        digits = QString::fromLatin1(text);
    }

    if (m_leadingChar > QLatin1Char(' '))
        digits.prepend(m_leadingChar);
    digits.prepend(sign);
    // Setting the text clears the edit's modified flag; only leaving the field decides it here.
    const bool modified = isModified();
    QLineEdit::setText(digits);
    setModified(modified);
    end(false);
}

void NumberEdit::typeCharacter(QChar key)
{
    emit keyPress(key);
    if (isReadOnly())
        return;
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9')) {
        typeDigit(digitValue(key));
    } else if (key == QLatin1Char('-')) {
        if (m_canNegative) {
            m_typing = true;
            render(-m_value);
        } else {
            beep();
        }
    } else if (key == QLatin1Char('.')) {
        // The point shows with the first decimal digit.
        if (m_fixDecimal > 0 && !m_pointTyped)
            m_pointTyped = true;
        else
            beep();
    }
}

void NumberEdit::typeDigit(int digit)
{
    if (hasSelectedText()) {
        m_value = 0;
        m_shownDecimals = 0;
        m_pointTyped = false;
    }
    long double d = digit;
    long double scale = 1;
    if (m_pointTyped) {
        m_keepDecimals = true;
        ++m_shownDecimals;
        for (int i = 0; i < m_shownDecimals; ++i)
            scale *= 0.1L;
    }
    // Digits extend the magnitude of a negative number.
    if (m_value < 0)
        d = -d;
    const long double next = m_shownDecimals == 0 ? m_value * 10 + d : m_value + d * scale;
    if (m_shownDecimals > m_fixDecimal) {
        m_keepDecimals = false;
        --m_shownDecimals;
        beep();
    } else if (-m_valueLimit < next && next < m_valueLimit) {
        m_typing = true;
        render(next);
    } else {
        // Refused: the decimal position counted above is given back, or the next rendering would
        // keep it.
        if (m_pointTyped)
            --m_shownDecimals;
        m_keepDecimals = false;
        beep();
    }
}

void NumberEdit::backspaceKey()
{
    if (!m_pointTyped) {
        m_typing = true;
        render(std::trunc(m_value / 10));
    } else if (m_shownDecimals > 0) {
        const int k = m_shownDecimals;
        m_shownDecimals = k - 1;
        m_keepDecimals = true;
        m_typing = true;
        render(DropLastEditDecimal(m_value, k));
    }
    // A pending point without decimal digits is withdrawn.
    if (m_shownDecimals == 0)
        m_pointTyped = false;
}

void NumberEdit::deleteKey()
{
    m_typing = true;
    m_shownDecimals = 0;
    m_pointTyped = false;
    render(0);
}

bool NumberEdit::takeNumberText(const QString& text)
{
    if (isReadOnly())
        return false;
    // Full-width digits and signs, as Japanese text often has them, read as their ASCII forms.
    const QString s = text.normalized(QString::NormalizationForm_KC).trimmed();
    const QString leading = m_leadingChar > QLatin1Char(' ')
        ? QString(m_leadingChar).normalized(QString::NormalizationForm_KC)
        : QString();
    const std::optional<EditNumberText> number = ParseEditNumber(s.toStdString(), leading.toStdString());
    if (!number || (number->negative && !m_canNegative) || (number->point && m_fixDecimal == 0)
        || number->decimals > m_fixDecimal || !(number->value < m_valueLimit)) {
        beep();
        return false;
    }
    m_pointTyped = number->point;
    m_shownDecimals = number->decimals;
    m_keepDecimals = true;
    m_typing = true;
    render(number->negative ? -number->value : number->value);
    return true;
}

void NumberEdit::paste()
{
    takeNumberText(QGuiApplication::clipboard()->text());
}

void NumberEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

void NumberEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (!isReadOnly()) {
            if (key == Qt::Key_Backspace)
                backspaceKey();
            else
                deleteKey();
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    // Editing commands of the base edit that would change the text on their own.
    for (const auto command : {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::DeleteEndOfLine,
             QKeySequence::DeleteCompleteLine, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord}) {
        if (event->matches(command)) {
            event->accept();
            return;
        }
    }
    if (insertsText(event)) {
        for (const QChar c : event->text())
            typeCharacter(c);
        event->accept();
        return;
    }
    // Home, End, Enter, Escape, copying and selecting go to the edit as usual.
    QLineEdit::keyPressEvent(event);
}

void NumberEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Should an input method still send text, its characters count as typed, one by one.
    for (const QChar c : event->commitString())
        typeCharacter(c);
    event->accept();
}

QVariant NumberEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

void NumberEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The base edit switches the input method back on when ReadOnly changes.
    if (event->type() == QEvent::ReadOnlyChange)
        setAttribute(Qt::WA_InputMethodEnabled, false);
}

void NumberEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from the control's own context menu is not entering the field.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (m_autoSelect)
        selectAll();
    m_focusValue = m_value;
    m_typing = false;
}

void NumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (!isModified())
        setModified(m_focusValue != m_value);
    m_typing = false;
    render(m_value);
}

void NumberEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The base edit's menu would undo, cut, delete and insert characters on its own.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(QStringLiteral("コピー(&C)"), this, &QLineEdit::copy);
    copyAction->setEnabled(hasSelectedText() && echoMode() == QLineEdit::Normal);
    QAction* pasteAction = menu->addAction(QStringLiteral("貼り付け(&P)"), this, &NumberEdit::paste);
    pasteAction->setEnabled(!isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty());
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(QStringLiteral("すべて選択(&A)"), this, &QLineEdit::selectAll);
    selectAllAction->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
    event->accept();
}

void NumberEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection clipboard where there is one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (rect().contains(event->position().toPoint()))
            takeNumberText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void NumberEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isReadOnly() && event->mimeData()->hasText() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NumberEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isReadOnly() && event->mimeData()->hasText() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NumberEdit::dropEvent(QDropEvent* event)
{
    // A dropped text is taken like a pasted one, and always as a copy, so the source keeps it.
    if (isReadOnly() || !event->mimeData()->hasText() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    takeNumberText(event->mimeData()->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace rivola
