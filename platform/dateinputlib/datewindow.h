#pragma once

#include "recalc/daynumber.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The windows of the date-input library share this base. Each is a modal dialog: Enter (or "決定")
// confirms what is shown when it is a date that exists, otherwise the reason is shown inside the
// window and the window stays open; Escape (or "取消") cancels. Controls carry object names so tests
// can find them.
namespace dovrin {

// Every window accepts dates in this range: the first day of the first era to the last day a
// four-digit year can write.
QDate FirstDate();
QDate LastDate();

// A date as the messages write it: "1970年2月7日".
QString JapaneseDate(QDate date);
// The refusal of a date outside FirstDate() to LastDate().
QString RangeMessage();
// The date of a day number.
QDate DateOfDay(rivola::DayNumber day);

// What the windows share: the message line, the two buttons, the keys.
class DateWindow : public QDialog {
    Q_OBJECT

public:
    // The text shown for the last refused input; empty when none was refused.
    QString message() const;
    // Confirms when what is shown can be taken, else shows why and stays open.
    void confirm();

protected:
    DateWindow(const QString& title, QWidget* parent);
    // Lays out the window: content above, then the message line, the key hint and the buttons.
    void finishLayout(QWidget* content, const QString& keyHint);
    // Checks what is shown; returns the reason it cannot be taken, or "" when it can.
    virtual QString refusal() const = 0;
    void keyPressEvent(QKeyEvent* event) override;
    void showMessage(const QString& text);

private:
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace dovrin
