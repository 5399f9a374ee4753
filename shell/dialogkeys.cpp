#include "shell/dialogkeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace rivola {

PreviewedDialogKeys::PreviewedDialogKeys(QWidget* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    dialog->installEventFilter(this);
    for (QWidget* control : dialog->findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool PreviewedDialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride comes first: taking it keeps a button's or a dialog's own use of the key away.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // The control after the one with the focus, in the dialog's tab order.
    QWidget* next = m_dialog->focusWidget() ? m_dialog->focusWidget()->nextInFocusChain() : nullptr;
    while (next && next != m_dialog->focusWidget()
        && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(m_dialog) || !next->isEnabled()
            || !m_dialog->isAncestorOf(next)))
        next = next->nextInFocusChain();
    if (next)
        next->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace rivola
