// Enabling and disabling controls: entry controls turn grey when disabled, others only change state.
#include "input/enablecontrol.h"
#include "input/numberedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rivola {
namespace {

const QColor kGrey(235, 235, 235);

QColor Background(const QWidget& control)
{
    return control.palette().color(QPalette::Active, QPalette::Base);
}

TEST(EnableControlTest, EntryControlsTurnGreyWhenDisabledAndBackWhenEnabled)
{
    struct Case {
        const char* kind;
        std::function<QWidget*()> make;
        bool entry;
    };
    const Case cases[] = {
        {"line edit", [] { return new QLineEdit; }, true},
        {"numeric edit", [] { return new NumberEdit; }, true},
        {"memo", [] { return new QPlainTextEdit; }, true},
        {"spin edit", [] { return new QSpinBox; }, true},
        {"combo box", [] { return new QComboBox; }, true},
        {"grid", [] { return new QTableWidget; }, true},
        {"date edit", [] { return new QDateEdit; }, true},
        {"button", [] { return new QPushButton; }, false},
        {"check box", [] { return new QCheckBox; }, false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QWidget> control(c.make());
        const QColor window = QApplication::palette(control.get()).color(QPalette::Active, QPalette::Base);
        const QColor before = Background(*control);
        EnableControl(control.get(), false);
        EXPECT_FALSE(control->isEnabled()) << c.kind;
        EXPECT_EQ(Background(*control), c.entry ? kGrey : before) << c.kind;
        EnableControl(control.get(), true);
        EXPECT_TRUE(control->isEnabled()) << c.kind;
        EXPECT_EQ(Background(*control), c.entry ? window : before) << c.kind;
    }
}

TEST(EnableControlTest, TheTreeReachesNestedControlsAndLabels)
{
    QFrame panel;
    auto* label = new QLabel(QStringLiteral("アドレス"), &panel);
    auto* edit = new QLineEdit(&panel);
    auto* inner = new QFrame(&panel);
    auto* nested = new QLineEdit(inner);
    auto* box = new QCheckBox(inner);

    EnableControlTree(&panel, false);
    for (QWidget* widget : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
             static_cast<QWidget*>(inner), static_cast<QWidget*>(nested), static_cast<QWidget*>(box)})
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
    EXPECT_EQ(Background(*edit), kGrey);
    EXPECT_EQ(Background(*nested), kGrey);

    EnableControlTree(&panel, true);
    for (QWidget* widget : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
             static_cast<QWidget*>(inner), static_cast<QWidget*>(nested), static_cast<QWidget*>(box)})
        EXPECT_TRUE(widget->isEnabled()) << widget->metaObject()->className();
    EXPECT_NE(Background(*nested), kGrey);
}

} // namespace
} // namespace rivola
