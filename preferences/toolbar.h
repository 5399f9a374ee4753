#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace rivola {

// The grey tool bar at the top of the settings dialogs, its buttons from the left.
class ToolBar {
public:
    explicit ToolBar(QWidget* dialog);
    QPushButton* button(const QString& objectName, const QString& caption, const QString& hint);
    QWidget* panel() const { return m_panel; }

private:
    QWidget* m_panel;
};

// Places a dialog at the centre of its owner (of the screen when it has none).
void CentreOnOwner(QWidget* dialog);

} // namespace rivola
