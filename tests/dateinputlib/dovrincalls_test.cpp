// The library's C entry points as the program calls them: each window is driven while the call
// blocks in it, and the text that comes back is checked.
#include "input/dateinput.h"
#include "input/librarydateinput.h"
#include "input/usewesterndates.h"
#include "platform/dateinputlib/dovrin.h"
#include "platform/os/settings.h"
#include "tests/support/testpaths.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Calls entry (which blocks in its window) and drives the window once it is open. Whatever the
// driver does, the window is closed afterwards, so a faulty window fails the test, not hangs it.
QString WhileOpen(
    const std::function<void(QDialog*)>& drive, const std::function<int(char*, int)>& entry, int* returned = nullptr)
{
    // Set once the window has been handed to drive, so a later timeout never drives it again.
    bool driven = false;
    // The entry call blocks in its own modal event loop. The timer keeps firing inside that loop,
    // which is the only way the test gets control while the window is open.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window || driven)
            return;
        // The flag is set and the timer stopped before drive runs, because drive sends events and
        // a timeout arriving during them must not start a second drive.
        driven = true;
        poll.stop();
        drive(window);
        // Rejecting a window that drive left open ends the blocking call, which turns a hang into
        // a failure.
        if (window->isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            window->reject();
        }
    });
    poll.start();
    // The buffer has the library's result size, so the call is not refused for being too small.
    char result[DOVRIN_RESULT_SIZE];
    const int length = entry(result, static_cast<int>(sizeof result));
    EXPECT_TRUE(driven) << "no window opened";
    if (returned)
        *returned = length;
    // A negative length means the call failed. Otherwise exactly length bytes are read as UTF-8,
    // with no reliance on a terminator.
    return length < 0 ? QStringLiteral("(failed)") : QString::fromUtf8(result, length);
}

// Sends keys to the control that has the keyboard in the window.
void Type(QDialog* window, const QString& text)
{
    QTest::keyClicks(window->focusWidget(), text);
}

void Press(QDialog* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // Falls back to the window itself when no child holds focus.
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, key, modifiers);
}

const char* const kKey = "Software\\Kestrum\\DovrinCallsTest";

class DovrinCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the remembered pick so that each test starts as if no calendar had been used.
        rivola::Settings(QString::fromLatin1(kKey))
            .deleteValue(QStringLiteral("DATEINPUT"), QStringLiteral("LAST_PICK"));
    }
};

TEST_F(DovrinCallsTest, EachWindowReturnsWhatWasTypedAndOpensWhereAsked)
{
    struct Case {
        const char* name;
        std::function<int(char*, int)> entry;
        std::function<void(QDialog*)> drive;
        QString expected;
    };
    // ShowDyginpEX with no typing returns its initial date. ShowMonCalendar returns a
    // six-character yyyyMM text: typing 1970 and clicking Month2 gives 197002.
    const Case cases[] = {
        {"ShowDysinp", [](char* r, int n) { return ShowDysinp(120, 90, kKey, r, n); },
            [](QDialog* w) {
                Type(w, QStringLiteral("19700207"));
                Press(w, Qt::Key_Return);
            },
            QStringLiteral("19700207")},
        {"ShowDyginpEX", [](char* r, int n) { return ShowDyginpEX(120, 90, "20060310", r, n); },
            [](QDialog* w) {
                Type(w, QStringLiteral("S450207"));
                Press(w, Qt::Key_Return);
            },
            QStringLiteral("19700207")},
        {"ShowDyginpEX initial", [](char* r, int n) { return ShowDyginpEX(120, 90, "20060310", r, n); },
            [](QDialog* w) { Press(w, Qt::Key_Enter); }, QStringLiteral("20060310")},
        {"ShowMonCalendar", [](char* r, int n) { return ShowMonCalendar(120, 90, r, n); },
            [](QDialog* w) {
                QTest::keyClicks(w, QStringLiteral("1970"));
                QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("Month2")), Qt::LeftButton);
                QTest::keyClick(w, Qt::Key_Return);
            },
            QStringLiteral("197002")},
    };
    for (const Case& c : cases) {
        QPoint at;
        const QString result = WhileOpen(
            [&](QDialog* window) {
                // The position is read before driving, because driving closes the window. It must
                // match the coordinates passed to the entry.
                at = window->pos();
                c.drive(window);
            },
            c.entry);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(at, QPoint(120, 90)) << c.name;
    }
}

TEST_F(DovrinCallsTest, TheCalendarsOpenOnTodayAndTheSecondOnTheMonthAfterTheLastPick)
{
    const QDate today = QDate::currentDate();
    // The first calendar opens on today, and Return takes today. That pick is remembered under
    // kKey.
    const QString first = WhileOpen(
        [](QDialog* w) { Press(w, Qt::Key_Return); }, [](char* r, int n) { return ShowCalendar(10, 10, kKey, r, n); });
    EXPECT_EQ(first, today.toString(QStringLiteral("yyyyMMdd")));

    // The second calendar opens one month after the remembered pick, so Return gives today plus
    // one month. This pick is remembered in turn.
    const QString second = WhileOpen(
        [](QDialog* w) { Press(w, Qt::Key_Return); }, [](char* r, int n) { return ShowCalendar2(10, 10, kKey, r, n); });
    EXPECT_EQ(second, today.addMonths(1).toString(QStringLiteral("yyyyMMdd")));

    // This call opens one month after the previous pick, which is today plus two months, and Right
    // adds one day.
    const QString third = WhileOpen(
        [](QDialog* w) {
            Press(w, Qt::Key_Right);
            Press(w, Qt::Key_Return);
        },
        [](char* r, int n) { return ShowCalendar2(10, 10, kKey, r, n); });
    EXPECT_EQ(third, today.addMonths(2).addDays(1).toString(QStringLiteral("yyyyMMdd")));
}

TEST_F(DovrinCallsTest, EscapeInAnyWindowReturnsAnEmptyText)
{
    const std::function<int(char*, int)> entries[] = {
        [](char* r, int n) { return ShowCalendar(0, 0, kKey, r, n); },
        [](char* r, int n) { return ShowCalendar2(0, 0, kKey, r, n); },
        [](char* r, int n) { return ShowDyginpEX(0, 0, "20060310", r, n); },
        [](char* r, int n) { return ShowDysinp(0, 0, kKey, r, n); },
        [](char* r, int n) { return ShowMonCalendar(0, 0, r, n); },
    };
    int index = 0;
    for (const auto& entry : entries) {
        // -2 cannot be a returned length, so an unchanged value would show that nothing was
        // written.
        int returned = -2;
        const QString result = WhileOpen([](QDialog* w) { Press(w, Qt::Key_Escape); }, entry, &returned);
        EXPECT_EQ(result, QString()) << index;
        EXPECT_EQ(returned, 0) << index;
        ++index;
    }
    // A cancelled calendar remembers nothing.
    EXPECT_FALSE(
        rivola::Settings(QString::fromLatin1(kKey)).hasValue(QStringLiteral("DATEINPUT"), QStringLiteral("LAST_PICK")));
}

TEST_F(DovrinCallsTest, ARefusedDateNeverComesBack)
{
    const QString result = WhileOpen(
        [](QDialog* w) {
            // 2019 has no February 29. The window must refuse the date and stay open, and only
            // Escape then ends the call.
            Type(w, QStringLiteral("20190229"));
            Press(w, Qt::Key_Return);
            EXPECT_TRUE(w->isVisible());
            Press(w, Qt::Key_Escape);
        },
        [](char* r, int n) { return ShowDysinp(0, 0, kKey, r, n); });
    EXPECT_EQ(result, QString());
}

TEST_F(DovrinCallsTest, ACallThatCannotRunReturnsMinusOneWithoutAWindow)
{
    char small[8] = {'x'};
    // A buffer of 8 bytes is expected to be too small, so the call returns -1.
    EXPECT_EQ(ShowDysinp(0, 0, kKey, small, static_cast<int>(sizeof small)), -1);
    EXPECT_EQ(ShowMonCalendar(0, 0, nullptr, DOVRIN_RESULT_SIZE), -1);
    // Neither failing call may have opened a modal window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The program's date field routine with the library's windows installed, as the program runs it.
TEST_F(DovrinCallsTest, ADateFieldTypedIntoThroughTheLibrary)
{
    // The date field routine reads its settings under the application key, so the test key is
    // installed first.
    rivola::SetAppKey(QString::fromLatin1(kKey));
    rivola::Settings(rivola::AppKey()).writeInteger(QStringLiteral("CALENDAR"), QStringLiteral("INPUT"), 3);
    rivola::LibraryDateInput library;
    // Routes date entry to the library's windows. The previous handler is put back at the end of
    // the test.
    rivola::DateInputWindows* previous = rivola::SetDateInput(&library);
    // Turns Western display off, so the field is expected to show the date in era form.
    rivola::SetUseWesternDates(false);
    QWidget form;
    form.setGeometry(200, 100, 600, 400);
    QLineEdit edit(&form);
    QLabel beside(&form);
    rivola::DayNumber day = 0;
    const rivola::DateField field {&edit, &beside, &day};

    // A zero-delay single-shot fires inside AskDate's modal loop, once the window is open.
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        // The window's frame must open at this point on the screen, for the form placed at (200,
        // 100).
        EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(230, 275));
        Type(window, QStringLiteral("20060310"));
        Press(window, Qt::Key_Return);
    });
    EXPECT_TRUE(rivola::AskDate(&form, field));
    EXPECT_EQ(edit.text(), QStringLiteral("平成18年03月10日"));
    EXPECT_EQ(beside.text(), QStringLiteral("（2006年03月10日）"));
    // day receives the date's number as the field stores it.
    EXPECT_EQ(day, 38786);

    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        Press(window, Qt::Key_Escape);
    });
    // Escape makes AskDate return false and leaves the field's text as it was.
    EXPECT_FALSE(rivola::AskDate(&form, field));
    EXPECT_EQ(edit.text(), QStringLiteral("平成18年03月10日"));
    rivola::SetDateInput(previous);
}

TEST(DovrinLinkTest, TheProgramDoesNotStartWithoutTheLibrary)
{
    // The program is copied alone into an empty folder, away from the library it needs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString alone = folder.filePath(QStringLiteral("Rivola1"));
    ASSERT_TRUE(QFile::copy(rivola::test::ProgramPath(QStringLiteral("Rivola1")), alone));
    QProcess program;
    program.start(alone, {});
    // Waits up to 60 seconds. A start that fails must end with a non-zero exit code and an error
    // that names the library's file.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains(QStringLiteral("libdovrin.so")));
}

} // namespace
