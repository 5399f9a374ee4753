#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Whether a key opens the print preview, for the dialogs whose Ctrl+P starts the screen print.
namespace rivola::test {

struct PreviewSeen {
    bool opened = false;
    // The zoom text of the preview that opened.
    QString zoomText;
};

// Presses key with modifiers on target (the control with the focus, or the dialog) and tells
// whether a print preview came up; a preview that does is closed at once.
PreviewSeen KeyOpensPrintPreview(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);

// Checks that Ctrl+P on target opens the preview at 66 % and that Ctrl+Shift+P, Ctrl+Alt+P and
// Alt+P do not.
void ExpectOnlyCtrlPOpensPreview(QWidget* target);

} // namespace rivola::test
