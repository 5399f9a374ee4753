#include "input/enablecontrol.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace rivola {

namespace {

bool IsEntryControl(const QWidget* control)
{
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control)
        || qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control)
        || qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractItemView*>(control);
}

} // namespace

void EnableControl(QWidget* control, bool on)
{
    control->setEnabled(on);
    if (!IsEntryControl(control))
        return;
    const QColor background
        = on ? QApplication::palette(control).color(QPalette::Active, QPalette::Base) : QColor(235, 235, 235);
    QPalette colours = control->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Base, background);
    control->setPalette(colours);
}

void EnableControlTree(QWidget* container, bool on)
{
    EnableControl(container, on);
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (qobject_cast<QLabel*>(widget))
            widget->setEnabled(on);
        else
            EnableControlTree(widget, on);
    }
}

} // namespace rivola
