#include "platform/os/qttexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// The folder picker's own labels and buttons are Japanese once Qt's texts are loaded.
TEST(QtTextsTest, QtsOwnDialogsSpeakJapanese)
{
    ASSERT_TRUE(LoadJapaneseQtTexts()) << "Qt's Japanese texts are not installed";
    QFileDialog dialog(nullptr, QStringLiteral("フォルダの指定"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (const QAbstractButton* button : buttons->buttons())
        texts << button->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("&Cancel"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

} // namespace
} // namespace rivola
