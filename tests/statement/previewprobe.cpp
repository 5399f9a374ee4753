#include "tests/statement/previewprobe.h"

#include "util/printpreviewdialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola::test {

PreviewSeen KeyOpensPrintPreview(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    PreviewSeen seen;
    // The preview runs modally inside the key press: look for it from its own event loop.
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget())) {
            seen.opened = true;
            seen.zoomText = preview->zoomText();
            preview->reject();
        }
    });
    probe.start();
    QTest::keyClick(target, key, modifiers);
    QTest::qWait(30);
    probe.stop();
    return seen;
}

void ExpectOnlyCtrlPOpensPreview(QWidget* target)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } const cases[] = {
        {"Ctrl+P", Qt::ControlModifier, true},
        {"Ctrl+Shift+P", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+P", Qt::ControlModifier | Qt::AltModifier, false},
        {"Alt+P", Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewSeen seen = KeyOpensPrintPreview(target, Qt::Key_P, c.modifiers);
        EXPECT_EQ(seen.opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(seen.zoomText.toStdString(), "66％");
        }
    }
}

} // namespace rivola::test
