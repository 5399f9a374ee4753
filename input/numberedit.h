#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

namespace rivola {

// The single-line edit for amounts, rates and small counts. It keeps the number, not the text: every
// change of `Value`, by program or by keyboard, goes through one rendering routine that rebuilds the
// whole text, right-aligned, grouped, with fixed decimals or zero padding as configured. Digits are
// appended at the right end, Backspace removes the last digit, Delete clears the value. The edit
// itself never inserts a character: typing, pasting, dropping and input methods all end up here.
//
// Properties are meant to be set in the order they are declared below, since each setter checks
// the values set before it. A refused assignment changes nothing and is silent; lastRefusal() holds
// the message a form designer would show for it. No setter re-renders the text.
//
// Qt signals stand for the events: textChanged is OnChange (it fires when rendering changes the
// text), keyPress is OnKeyPress.
class NumberEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // Group the integer digits by three with ",".
    bool Comma() const { return m_comma; }
    void setComma(bool on);
    // The "-" key may change the sign.
    bool CanNegative() const { return m_canNegative; }
    void setCanNegative(bool on);
    // Put in front of the digits (after a minus sign) when it is above the space character.
    QChar LeadingChar() const { return m_leadingChar; }
    void setLeadingChar(QChar c);
    // When false, 0 is shown as empty text.
    bool ZeroDisplay() const { return m_zeroDisplay; }
    void setZeroDisplay(bool on);
    // Integer digits the user may type, 1 to 15; a typed value stays strictly within ±10^MaxDegits.
    int MaxDegits() const { return m_maxDegits; }
    void setMaxDegits(int n);
    // The number. Assigning renders it, also when it equals the current value.
    long double Value() const { return m_value; }
    void setValue(long double x);
    // Decimals the user may type, 0 to 14.
    int FixDecimal() const { return m_fixDecimal; }
    void setFixDecimal(int n);
    // Pad the integer with leading zeros to MaxDegits digits.
    bool ZeroFormat() const { return m_zeroFormat; }
    void setZeroFormat(bool on);
    // Outside typing, show exactly FixDecimal decimals for a value other than 0.
    bool FixZeroFormat() const { return m_fixZeroFormat; }
    void setFixZeroFormat(bool on);
    // Select the whole text on receiving the focus, so the first digit typed starts a fresh number.
    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on);

    // The text is only ever produced from Value.
    QString Text() const { return text(); }

    // The design-time message of the most recent refused assignment; empty after an accepted one.
    QString lastRefusal() const { return m_lastRefusal; }

    // Tells input methods that the control takes none of their text.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    // Takes the clipboard's text as the new value when it is a number the user could have typed
    // here; anything else is refused with a beep. Replaces the edit's own paste.
    void paste();

signals:
    // Each typed character before the control handles it; a receiver may replace it (a null
    // character drops it). Connect directly.
    void keyPress(QChar& key);
    // The control refused a key or a pasted text (it also rings the system bell).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Editing entry points of the base edit that would change the text behind Value's back.
    using QLineEdit::backspace;
    using QLineEdit::clear;
    using QLineEdit::cut;
    using QLineEdit::del;
    using QLineEdit::insert;
    using QLineEdit::redo;
    using QLineEdit::setText;
    using QLineEdit::undo;

    void render(long double x);
    void typeCharacter(QChar key);
    void typeDigit(int digit);
    void backspaceKey();
    void deleteKey();
    bool takeNumberText(const QString& text);
    void beep();
    void refuse(const QString& message) { m_lastRefusal = message; }

    bool m_comma = true;
    bool m_canNegative = false;
    QChar m_leadingChar = QLatin1Char(' ');
    bool m_zeroDisplay = true;
    int m_maxDegits = 9;
    long double m_value = 0;
    int m_fixDecimal = 0;
    bool m_zeroFormat = false;
    bool m_fixZeroFormat = false;
    bool m_autoSelect = true;

    long double m_valueLimit = 1; // 10^MaxDegits
    int m_shownDecimals = 0; // decimals in the current text
    bool m_pointTyped = false; // the next digit is a decimal digit
    bool m_keepDecimals = false; // rendering keeps m_shownDecimals as the key handler set it
    bool m_typing = false; // the change comes from the keyboard: no FixZeroFormat padding
    long double m_focusValue = 0; // Value when the control received the focus
    QString m_lastRefusal;
};

} // namespace rivola
