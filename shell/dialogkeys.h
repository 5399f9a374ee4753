#pragma once

#include <QObject>

class QWidget;

namespace rivola {

// The keys a dialog looks at before its controls do: Enter (and the keypad's Enter) moves the focus
// to the next control and produces no character and no button press. Watches every control of the
// dialog that exists when it is made.
class PreviewedDialogKeys : public QObject {
public:
    explicit PreviewedDialogKeys(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_dialog;
};

} // namespace rivola
