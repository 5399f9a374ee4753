// The number edit entered and left: selection, the modified flag and the context menu.
#include "tests/input/numbereditform.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::numberedit;

// ---------------------------------------------------------------------------------------------
// Focus.

TEST(NumberEditFocusTest, ModifiedWhenTheValueChangedDuringTheVisit)
{
    Form form(holding55);
    ASSERT_TRUE(form.open());
    EXPECT_TRUE(form.edit->hasSelectedText());
    form.press(u"⇥");
    EXPECT_FALSE(form.edit->isModified());

    form.press(u"⇤5⌫55⇥"); // typed back to the same value
    EXPECT_FALSE(form.edit->isModified());

    form.press(u"⇤7⇥");
    EXPECT_TRUE(form.edit->isModified());
    form.press(u"⇤55⇥"); // stays set once set
    EXPECT_TRUE(form.edit->isModified());
}

TEST(NumberEditFocusTest, AnyWayOfEnteringSelectsTheWholeText)
{
    Form form(holding55);
    ASSERT_TRUE(form.open());
    form.press(u"⇥");
    form.edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("55"));
}

TEST(NumberEditFocusTest, ContextMenuIsNotLeavingAndPastesAValue)
{
    Form form(rateField);
    ASSERT_TRUE(form.open());
    form.press(u"18.5");
    QGuiApplication::clipboard()->setText(QStringLiteral("12.25"));

    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), form.edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.edit, &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.5")); // not padded: the field was not left
    QStringList captions;
    QAction* pasteAction = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            captions << action->text();
        if (action->text() == QStringLiteral("貼り付け(&P)"))
            pasteAction = action;
    }
    EXPECT_EQ(captions,
        QStringList({QStringLiteral("コピー(&C)"), QStringLiteral("貼り付け(&P)"), QStringLiteral("すべて選択(&A)")}));
    ASSERT_NE(pasteAction, nullptr);
    pasteAction->trigger();
    EXPECT_EQ(form.edit->Text(), QStringLiteral("12.25"));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), 12.25, 1e-9);
    menu->close();
}

} // namespace
} // namespace rivola
