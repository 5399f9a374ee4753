#include "db/inifile.h"
#include "db/startdatabase.h"
#include "platform/os/ask.h"
#include "shell/lockwaitwindow.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// What the user sees of the wait window: its text while it is shown, a null text while not.
QString shownWaitText()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("LockWaitWindow") && widget->isVisible()) {
            const auto* label = widget->findChild<QLabel*>(QStringLiteral("LockWaitLabel"));
            return label ? label->text() : QStringLiteral("<no label>");
        }
    }
    return QString();
}

// Records whether the wait window was still shown when a message came.
class WindowWatchingAsker : public test::ScriptedAsker {
public:
    AskAnswer ask(AskKind kind, const QString& text, AskButtons buttons) override
    {
        textsWhileAsking << shownWaitText();
        return test::ScriptedAsker::ask(kind, text, buttons);
    }
    QStringList textsWhileAsking;
};

class LockWaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        ASSERT_TRUE(QDir().mkpath(database()));
    }
    QString program() const { return m_dir.path() + QStringLiteral("/Kestrum/Rivola/"); }
    QString database() const { return program() + QStringLiteral("RivolaDB/"); }
    QString lock() const { return database() + QStringLiteral("DBCreate.ini"); }

    // A start-up with the window as observer; each pause records what the user sees.
    bool start(int releaseAfter)
    {
        StartOptions options;
        options.programFolder = program();
        options.lockWait = &m_window;
        options.wait = [this, releaseAfter](int) {
            m_seen << shownWaitText();
            if (m_seen.size() == releaseAfter)
                QFile::remove(lock());
        };
        return StartDatabase(options);
    }

    QTemporaryDir m_dir;
    LockWaitWindow m_window;
    QStringList m_seen;
};

TEST_F(LockWaitWindowTest, IsShownWhileAnotherPcHoldsTheLockAndGoneAfter)
{
    test::WriteFile(lock(), "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    test::ScriptedAsker asker;
    ASSERT_TRUE(start(3));
    EXPECT_EQ(m_seen,
        (QStringList {
            QStringLiteral("他のパソコンがデータベースを準備中です。しばらくお待ち下さい…\n（0秒経過）"),
            QStringLiteral("他のパソコンがデータベースを準備中です。しばらくお待ち下さい…\n（3秒経過）"),
            QStringLiteral("他のパソコンがデータベースを準備中です。しばらくお待ち下さい…\n（6秒経過）"),
        }));
    EXPECT_EQ(shownWaitText(), QString());
    EXPECT_TRUE(asker.shown().empty());
}

TEST_F(LockWaitWindowTest, IsGoneBeforeTheLockWarningAndNeverShownWithoutALock)
{
    test::WriteFile(lock(), "[CONST]\r\nDBCreate=OTHER-PC\r\n");
    WindowWatchingAsker asker;
    EXPECT_FALSE(start(0));
    ASSERT_EQ(m_seen.size(), 21);
    EXPECT_EQ(
        m_seen.last(), QStringLiteral("他のパソコンがデータベースを準備中です。しばらくお待ち下さい…\n（60秒経過）"));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
    // The warning names the folder that holds the lock, whole, on a line of its own.
    EXPECT_TRUE(
        asker.shown()[0].text.endsWith(QStringLiteral("データベースフォルダ内の【DBCreate.ini】を削除して下さい。\r\n")
            + QDir::toNativeSeparators(database())))
        << asker.shown()[0].text.toStdString();
    EXPECT_EQ(asker.textsWhileAsking, QStringList {QString()});
    EXPECT_EQ(shownWaitText(), QString());

    // No lock: the start-up never waits, and the window never appears.
    QFile::remove(lock());
    m_seen.clear();
    asker.textsWhileAsking.clear();
    ASSERT_TRUE(start(0));
    EXPECT_TRUE(m_seen.isEmpty());
    EXPECT_FALSE(m_window.isVisible());
}

} // namespace
} // namespace rivola
