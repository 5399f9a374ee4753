#include "platform/os/ask.h"
#include "platform/os/messageboxasker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(AskTest, WithoutAnAnswererTheCautiousButtonWins)
{
    ASSERT_EQ(SetAsker(nullptr), nullptr);
    struct Case {
        AskButtons buttons;
        AskAnswer expected;
    } const cases[] = {
        {AskButtons::Ok, AskAnswer::Ok},
        {AskButtons::OkCancel, AskAnswer::Cancel},
        {AskButtons::YesNo, AskAnswer::No},
        {AskButtons::YesNoDefaultNo, AskAnswer::No},
        {AskButtons::YesNoCancel, AskAnswer::Cancel},
        {AskButtons::YesCancel, AskAnswer::Cancel},
        {AskButtons::Yes, AskAnswer::Yes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(AskKind::Warning, QStringLiteral("test"), c.buttons), c.expected);
}

TEST(AskTest, CaptionsByKind)
{
    EXPECT_EQ(AskCaption(AskKind::Warning), QStringLiteral("警告"));
    EXPECT_EQ(AskCaption(AskKind::Error), QStringLiteral("エラー"));
    EXPECT_EQ(AskCaption(AskKind::Information), QStringLiteral("情報"));
    EXPECT_EQ(AskCaption(AskKind::Confirmation), QStringLiteral("確認"));
    EXPECT_EQ(AskCaption(AskKind::Plain), QStringLiteral("Rivola"));
}

// Drives the real message box: checks what it shows and presses the button with the caption.
TEST(AskTest, TheMessageBoxShowsTheTextAndReturnsThePressedButton)
{
    struct Seen {
        QString title, text;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
            if (button->text() == QStringLiteral("いいえ(&N)"))
                button->click();
        }
    });
    MessageBoxAsker asker;
    const AskAnswer answer = asker.ask(AskKind::Error, QStringLiteral("再作成しますか？"), AskButtons::YesNoCancel);
    EXPECT_EQ(answer, AskAnswer::No);
    EXPECT_EQ(seen.title, QStringLiteral("エラー"));
    EXPECT_EQ(seen.text, QStringLiteral("再作成しますか？"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    seen.buttons.sort();
    QStringList expected {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")};
    expected.sort();
    EXPECT_EQ(seen.buttons, expected);
}

// The question over another PC's changes: its own captions, and neither Enter nor Escape replaces
// the other PC's work.
TEST(AskTest, TheOverwriteQuestionDefaultsToCancel)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QStringList captions;
        QTimer::singleShot(0, [&captions, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                captions << button->text();
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        MessageBoxAsker asker;
        EXPECT_EQ(asker.ask(AskKind::Confirmation,
                      QStringLiteral("この事例は他のパソコンで変更されています。上書きしますか？"),
                      AskButtons::OverwriteSaveAsNewCancel),
            AskAnswer::Cancel);
        captions.sort();
        QStringList expected {
            QStringLiteral("上書き(&O)"), QStringLiteral("別の事例として保存(&S)"), QStringLiteral("キャンセル")};
        expected.sort();
        EXPECT_EQ(captions, expected);
    }
}

// The question before typed work is thrown away: はい and いいえ, and Enter, Escape and the close box
// all give いいえ; only a click on はい says yes.
TEST(AskTest, TheDiscardQuestionDefaultsToNo)
{
    struct Case {
        const char* what;
        int key; // 0: click はい
        AskAnswer expected;
    } const cases[] = {
        {"Enter", Qt::Key_Return, AskAnswer::No},
        {"Escape", Qt::Key_Escape, AskAnswer::No},
        {"click on はい", 0, AskAnswer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList captions;
        QString defaultCaption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                captions << button->text();
            if (box->defaultButton())
                defaultCaption = box->defaultButton()->text();
            if (c.key != 0) {
                QTest::keyClick(box, static_cast<Qt::Key>(c.key));
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("はい(&Y)"))
                    button->click();
            }
        });
        MessageBoxAsker asker;
        EXPECT_EQ(asker.ask(AskKind::Confirmation, QStringLiteral("入力内容を破棄してもよろしいですか？"),
                      AskButtons::YesNoDefaultNo),
            c.expected);
        captions.sort();
        EXPECT_EQ(captions, (QStringList {QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
        EXPECT_EQ(defaultCaption, QStringLiteral("いいえ(&N)"));
    }
}

// The title bar shows the caption and the program's name ("エラー — Rivola"); a box with a short
// text is still wide enough for the whole of it.
TEST(AskTest, TheMessageBoxIsWideEnoughForItsTitle)
{
    const QString previousName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Rivola"));
    for (const AskKind kind : {AskKind::Error, AskKind::Warning, AskKind::Information, AskKind::Confirmation}) {
        SCOPED_TRACE(AskCaption(kind).toStdString());
        int width = 0;
        QFont font;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            font = box->font();
            QTest::keyClick(box, Qt::Key_Return);
        });
        MessageBoxAsker asker;
        asker.ask(kind, QStringLiteral("済"), AskButtons::Ok);
        font.setBold(true);
        // The title's text and at least 100 pixels for the title bar's icon and buttons.
        EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(AskCaption(kind) + QStringLiteral(" — Rivola")) + 100);
    }
    QGuiApplication::setApplicationDisplayName(previousName);
}

} // namespace
} // namespace rivola
