#pragma once

#include "platform/dateinputlib/datewindow.h"

class QLineEdit;

namespace dovrin {

// Digits typed into one field, with a keypad for the mouse.
class EntryWindow : public DateWindow {
    Q_OBJECT

public:
    QLineEdit* digitsEdit() const { return m_digits; }

protected:
    EntryWindow(const QString& title, int digits, QWidget* parent);
    QWidget* keypad();

    QLineEdit* m_digits;
};

} // namespace dovrin
