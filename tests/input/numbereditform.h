#pragma once

#include "input/numberedit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// What the tests of the number edit share: the configurations of its fields and a form to type into.
namespace rivola::test::numberedit {

using Setup = void (*)(NumberEdit&);
// The configurations the program's forms use.
void defaults(NumberEdit& e);
void rateField(NumberEdit& e);
void negativeRateField(NumberEdit& e);
void countField(NumberEdit& e);
void negative(NumberEdit& e);
void zeroFormat(NumberEdit& e);
void noZero(NumberEdit& e);
void dollar(NumberEdit& e);
void negativeDollar(NumberEdit& e);
void noZeroDollar(NumberEdit& e);
void holding55(NumberEdit& e);
void holding55NoAutoSelect(NumberEdit& e);
void holding77(NumberEdit& e);
void readOnly5(NumberEdit& e);
void threeDecimalsPlain(NumberEdit& e);

// A form with the control and a second field to move the focus to.
class Form {
public:
    explicit Form(Setup setup)
    {
        auto* layout = new QHBoxLayout(&m_window);
        edit = new NumberEdit(&m_window);
        next = new QLineEdit(&m_window);
        layout->addWidget(edit);
        layout->addWidget(next);
        setup(*edit);
        beeps = std::make_unique<QSignalSpy>(edit, &NumberEdit::beeped);
    }

    // Shows the form and gives the control the focus, as Tab would.
    bool open()
    {
        m_window.show();
        m_window.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_window))
            return false;
        edit->setFocus(Qt::TabFocusReason);
        return edit->hasFocus();
    }

    // Keys into the control: characters are typed; ⌫ Backspace, ⌦ Delete, ← and → the arrows,
    // ⇥ leaves the field for the next one, ⇤ comes back to it.
    void press(QStringView keys)
    {
        for (const QChar c : keys) {
            switch (c.unicode()) {
            case u'⌫':
                QTest::keyClick(edit, Qt::Key_Backspace);
                break;
            case u'⌦':
                QTest::keyClick(edit, Qt::Key_Delete);
                break;
            case u'←':
                QTest::keyClick(edit, Qt::Key_Left);
                break;
            case u'→':
                QTest::keyClick(edit, Qt::Key_Right);
                break;
            case u'⇥':
                next->setFocus(Qt::TabFocusReason);
                break;
            case u'⇤':
                edit->setFocus(Qt::TabFocusReason);
                break;
            default:
                QTest::keyClick(edit, c.toLatin1());
            }
        }
    }

    NumberEdit* edit;
    QLineEdit* next;
    std::unique_ptr<QSignalSpy> beeps;

private:
    QWidget m_window;
};

} // namespace rivola::test::numberedit
