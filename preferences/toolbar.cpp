#include "preferences/toolbar.h"

#include "platform/os/fonts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace rivola {

ToolBar::ToolBar(QWidget* dialog)
    : m_panel(new QWidget(dialog))
{
    m_panel->setObjectName(QStringLiteral("ToolBar"));
    m_panel->setAutoFillBackground(true);
    QPalette grey = m_panel->palette();
    grey.setColor(QPalette::Window, QColor(212, 208, 200));
    m_panel->setPalette(grey);
    auto* layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addStretch();
}

QPushButton* ToolBar::button(const QString& objectName, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, m_panel);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    button->setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12, true));
    button->setMinimumSize(84, 30);
    auto* layout = static_cast<QHBoxLayout*>(m_panel->layout());
    layout->insertWidget(layout->count() - 1, button);
    return button;
}

void CentreOnOwner(QWidget* dialog)
{
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->frameGeometry().width() / 2, dialog->frameGeometry().height() / 2));
}

} // namespace rivola
