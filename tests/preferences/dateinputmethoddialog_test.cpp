// The date input method dialog: the choices at opening, how they follow each other, what Set
// writes, the close question, the form keys and the two test fields.
#include "preferences/dateinputmethoddialog.h"

#include "input/dateinput.h"
#include "input/usewesterndates.h"
#include "platform/os/settings.h"
#include "tests/statement/previewprobe.h"
#include "tests/support/helpopener.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace rivola {
namespace {

// Settings section holding the stored method code (INPUT) and the year-month calendar flag
// (MON_CALENDAR); SetUp and several cases delete both, so each dialog starts from a known state.
const QString kCalendar = QStringLiteral("CALENDAR");
// The close question must match this text exactly, because the tests compare the asker's recorded
// texts against it.
const QString kQuestion = QStringLiteral("内容が変更されています。設定しますか？");

// Records the window asked for and answers with a fixed text.
class RecordingWindows final : public DateInputWindows {
public:
    // Returned by every window call, so the dialog acts as if the user picked it; an empty answer
    // stands for a cancelled window, which must leave the test fields unchanged.
    QString answer;
    // Name of the last window asked for; tests clear it before acting, so an empty value
    // afterwards proves that no window opened.
    std::string called;
    // Screen position handed to the last window, checked against the dialog's frame corner plus a
    // per-window offset.
    QPoint at;
    // Text argument of the last window; the tests expect either today's date or AppKey().
    QString argument;

    // Each override forwards to record under the name the tests compare, so a test can tell which
    // of the five windows the dialog chose.
    QString showCalendar(int x, int y, const QString& a) override { return record("ShowCalendar", x, y, a); }
    QString showCalendar2(int x, int y, const QString& a) override { return record("ShowCalendar2", x, y, a); }
    QString showDyginpEx(int x, int y, const QString& a) override { return record("ShowDyginpEX", x, y, a); }
    QString showDysinp(int x, int y, const QString& a) override { return record("ShowDysinp", x, y, a); }
    // The month calendar takes no text, so an empty argument is recorded for it.
    QString showMonCalendar(int x, int y) override { return record("ShowMonCalendar", x, y, {}); }

private:
    // Keeps the call's name, position and argument for later checks and hands back the preset
    // answer.
    QString record(const char* name, int x, int y, const QString& a)
    {
        called = name;
        at = QPoint(x, y);
        argument = a;
        return answer;
    }
};

// Fixture: selects the settings key, clears both calendar values, installs the recording windows
// and, after the test, puts back the previous windows and era dates.
class DateInputMethodDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the Settings below, because the key chooses which settings store is cleared
        // and later read.
        SetAppKey(AppKeyFor(QStringLiteral("1.0.0.0")));
        Settings settings(AppKey());
        settings.deleteValue(kCalendar, QStringLiteral("INPUT"));
        settings.deleteValue(kCalendar, QStringLiteral("MON_CALENDAR"));
        // Installs the recorder and keeps the windows that were installed before, so TearDown can
        // restore them.
        m_previous = SetDateInput(&windows);
        // Era dates are the baseline; tests that need Western dates set them themselves, and
        // TearDown resets the flag.
        SetUseWesternDates(false);
    }
    void TearDown() override
    {
        SetDateInput(m_previous);
        SetUseWesternDates(false);
    }

    // Written as an integer; input() reads it back as text, so the tests compare strings such as
    // "2".
    static void storeInput(int code) { Settings(AppKey()).writeInteger(kCalendar, QStringLiteral("INPUT"), code); }
    static QString input()
    {
        // The "<missing>" default separates an absent value from every stored code.
        return Settings(AppKey()).readText(kCalendar, QStringLiteral("INPUT"), QStringLiteral("<missing>"));
    }
    static QString monCalendar()
    {
        return Settings(AppKey()).readText(kCalendar, QStringLiteral("MON_CALENDAR"), QStringLiteral("<missing>"));
    }

    // EXPECT instead of ASSERT because gtest's ASSERT macros only work in functions returning
    // void; on a missing name the failure is logged and nullptr comes back.
    template <typename T = QWidget> static T* child(QWidget& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks a button; a check box or a radio button on its mark, which a click at the middle of a
    // wide one would miss.
    static void click(QWidget& dialog, const char* name)
    {
        QWidget* button = child(dialog, name);
        // Check boxes and radio buttons are clicked 8 pixels from their left edge, on the
        // indicator; other buttons in their centre.
        const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        QTest::mouseClick(
            button, Qt::LeftButton, {}, marked ? QPoint(8, button->height() / 2) : button->rect().center());
    }
    // Looked up as QAbstractButton so one helper serves check boxes, radio buttons and push
    // buttons.
    static bool checked(QWidget& dialog, const char* name) { return child<QAbstractButton>(dialog, name)->isChecked(); }

    // The six choices as "checked/enabled" letters: C K N T E W, lower case when not checked,
    // "-" after one that is disabled.
    static std::string choices(QWidget& dialog)
    {
        // Trace: "cKN-t-Ew" means calendar off, keyboard on, next month on but disabled, today off
        // and disabled, era on and enabled, Western off and enabled.
        std::string text;
        for (const auto& [name, letter] :
            {std::pair {"CalendarRadio", 'C'}, std::pair {"KeyboardRadio", 'K'}, std::pair {"NextMonthRadio", 'N'},
                std::pair {"TodayRadio", 'T'}, std::pair {"EraRadio", 'E'}, std::pair {"WesternRadio", 'W'}}) {
            QAbstractButton* button = child<QAbstractButton>(dialog, name);
            // Lower case by offset: 'K' - 'A' + 'a' gives 'k'.
            text += button->isChecked() ? letter : static_cast<char>(letter - 'A' + 'a');
            if (!button->isEnabled())
                text += '-';
        }
        return text;
    }

    RecordingWindows windows;
    test::ScriptedAsker asker;

private:
    DateInputWindows* m_previous = nullptr;
};

// The dialog reads the stored code when it is built, so the choices are checked without showing
// it.
TEST_F(DateInputMethodDialogTest, OpeningSelectsTheStoredMethodAndFirstEntriesOfTheOtherChoice)
{
    struct Case {
        int code; // -1: nothing stored
        std::string choices;
    };
    // Codes 0 and 1 select the calendar with next month or today; 2 and 3 select the keyboard with
    // era or Western. The group not chosen is disabled, but its first entry stays checked.
    const Case cases[] = {
        {-1,
            "CknT"
            "E-w-"}, // a missing value reads as the calendar on today's month
        {0,
            "CkNt"
            "E-w-"},
        {1,
            "CknT"
            "E-w-"},
        {2,
            "cKN-t-"
            "Ew"},
        {3,
            "cKN-t-"
            "eW"},
        {7, "ckn-t-e-w-"}, // a code of no method selects nothing
    };
    for (const Case& c : cases) {
        // A negative code leaves the value SetUp deleted, which reads as code 1.
        if (c.code >= 0)
            storeInput(c.code);
        DateInputMethodDialog dialog;
        EXPECT_EQ(choices(dialog), c.choices) << c.code;
    }
}

// Code 7 selects nothing, so the first click shows the dialog picking the first entry of the group
// itself.
TEST_F(DateInputMethodDialogTest, AMainChoiceEnablesItsOwnEntriesAndSelectsTheFirstWhenNoneIs)
{
    storeInput(7);
    DateInputMethodDialog dialog;
    dialog.show();
    // Keyboard enables era and Western and checks era, the first one; the calendar's entries
    // become disabled and stay unchecked.
    click(dialog, "KeyboardRadio");
    EXPECT_EQ(choices(dialog), "cKn-t-Ew");
    click(dialog, "WesternRadio");
    // Back on the calendar, its group gets its first entry, next month, while Western stays
    // checked but disabled.
    click(dialog, "CalendarRadio");
    EXPECT_EQ(choices(dialog), "CkNte-W-");
    click(dialog, "KeyboardRadio");
    // On return to the keyboard, Western, chosen earlier, is kept rather than reset to era.
    EXPECT_EQ(choices(dialog), "cKN-t-eW") << "the entry chosen before is kept";
}

TEST_F(DateInputMethodDialogTest, SetWritesTheMethodCodeAndTheYearMonthBox)
{
    struct Case {
        int stored;
        std::vector<const char*> clicks;
        bool byF3;
        QString code;
        QString monCalendar;
    };
    // Codes written: next month 0, today 1, era 2, Western 3. MON_CALENDAR becomes "1" only when
    // the box is ticked, else "0". Trace: stored 3, then calendar clicked, picks next month, so
    // "0" is written.
    const Case cases[] = {
        {-1, {}, false, QStringLiteral("1"), QStringLiteral("0")},
        {-1, {"NextMonthRadio"}, true, QStringLiteral("0"), QStringLiteral("0")},
        {-1, {"KeyboardRadio", "MonCalendarCheck"}, false, QStringLiteral("2"), QStringLiteral("1")},
        {1, {"KeyboardRadio", "WesternRadio"}, true, QStringLiteral("3"), QStringLiteral("0")},
        {3, {"CalendarRadio"}, false, QStringLiteral("0"), QStringLiteral("0")},
        {7, {"CalendarRadio", "TodayRadio"}, false, QStringLiteral("1"), QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        // Cleared again in each case, because the Set of the previous case wrote both values.
        Settings(AppKey()).deleteValue(kCalendar, QStringLiteral("INPUT"));
        Settings(AppKey()).deleteValue(kCalendar, QStringLiteral("MON_CALENDAR"));
        if (c.stored >= 0)
            storeInput(c.stored);
        DateInputMethodDialog dialog;
        dialog.show();
        for (const char* name : c.clicks)
            click(dialog, name);
        // F3 acts like the Set button, even from a focused radio button.
        if (c.byF3)
            QTest::keyClick(child(dialog, "CalendarRadio"), Qt::Key_F3);
        else
            click(dialog, "SetBtn");
        EXPECT_FALSE(dialog.isVisible()) << c.code.toStdString();
        EXPECT_EQ(input(), c.code);
        EXPECT_EQ(monCalendar(), c.monCalendar);
    }
    // The fixture's asker must have stayed empty: Set never asks anything.
    EXPECT_TRUE(asker.shown().empty());
}

TEST_F(DateInputMethodDialogTest, ClosingUnchangedWritesNothingAndAChangeIsAskedAbout)
{
    struct Case {
        const char* change; // nullptr: none
        std::optional<AskAnswer> answer; // none: no question expected
        bool byF1;
        bool closed;
        QString input;
    };
    const QString missing = QStringLiteral("<missing>");
    // Cancel keeps the dialog open and writes nothing, No closes without writing, Yes writes as
    // Set would. Ticking only the year-month box counts as a change, and Yes then writes code 1,
    // the default calendar-with-today.
    const Case cases[] = {
        {nullptr, std::nullopt, false, true, missing},
        {nullptr, std::nullopt, true, true, missing},
        {"KeyboardRadio", AskAnswer::Cancel, false, false, missing},
        {"KeyboardRadio", AskAnswer::No, true, true, missing},
        {"KeyboardRadio", AskAnswer::Yes, false, true, QStringLiteral("2")},
        {"MonCalendarCheck", AskAnswer::Yes, false, true, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        Settings(AppKey()).deleteValue(kCalendar, QStringLiteral("INPUT"));
        // A fresh asker per case, so texts() lists this case's messages only.
        test::ScriptedAsker local;
        if (c.answer)
            local.answer(*c.answer);
        DateInputMethodDialog dialog;
        dialog.show();
        if (c.change)
            click(dialog, c.change);
        if (c.byF1)
            QTest::keyClick(child(dialog, "TestEdit1"), Qt::Key_F1);
        else
            click(dialog, "CloseBtn");
        // Exactly the one close question when a change was made, nothing otherwise.
        EXPECT_EQ(local.texts(), c.answer ? std::vector<QString> {kQuestion} : std::vector<QString> {});
        if (c.answer) {
            EXPECT_EQ(local.shown()[0].kind, AskKind::Confirmation);
            EXPECT_EQ(local.shown()[0].buttons, AskButtons::YesNoCancel);
        }
        EXPECT_EQ(!dialog.isVisible(), c.closed);
        EXPECT_EQ(input(), c.input);
    }
}

// Enter must move the focus on, not accept or close the dialog.
TEST_F(DateInputMethodDialogTest, EnterMovesToTheNextControl)
{
    DateInputMethodDialog dialog;
    dialog.show();
    QWidget* first = child(dialog, "CalendarRadio");
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.focusWidget(), first);
    EXPECT_NE(dialog.focusWidget(), nullptr);
}

// The first test field opens the window of the choices shown, not the stored ones.
TEST_F(DateInputMethodDialogTest, TheFirstTestFieldOpensTheWindowOfTheChoicesShown)
{
    struct Case {
        std::vector<const char*> clicks;
        std::string window;
        QPoint offset;
        bool todayArgument;
    };
    // Offsets from the frame corner: calendar windows at (20,180), keyboard windows at (40,180).
    // Only the keyboard window for era dates gets today's date; the others get AppKey().
    const Case cases[] = {
        {{}, "ShowCalendar", {20, 180}, false},
        {{"NextMonthRadio"}, "ShowCalendar2", {20, 180}, false},
        {{"KeyboardRadio"}, "ShowDyginpEX", {40, 180}, true},
        {{"KeyboardRadio", "WesternRadio"}, "ShowDysinp", {40, 180}, false},
    };
    // Code 1 is stored, so the clicks make the shown choices differ from the stored ones, and the
    // final check proves that trying writes nothing.
    storeInput(1);
    for (const Case& c : cases) {
        DateInputMethodDialog dialog;
        dialog.show();
        // Moved so the expected position depends on the frame, not on wherever the window first
        // appeared.
        dialog.move(100, 50);
        for (const char* name : c.clicks)
            click(dialog, name);
        windows.answer = QStringLiteral("20060310");
        windows.called.clear();
        click(dialog, "TestBtn1");
        EXPECT_EQ(windows.called, c.window);
        EXPECT_EQ(windows.at, dialog.frameGeometry().topLeft() + c.offset) << c.window;
        EXPECT_EQ(windows.argument, c.todayArgument ? TodayYyyymmdd() : AppKey()) << c.window;
        // Whatever window was used, the answer is shown as an era date, since Western dates are
        // off.
        EXPECT_EQ(child<QLineEdit>(dialog, "TestEdit1")->text(), QStringLiteral("平成18年03月10日"));
    }
    EXPECT_EQ(input(), QStringLiteral("1")) << "trying writes nothing";
}

TEST_F(DateInputMethodDialogTest, TheTestFieldsShowThePickInTheFormatOfTheDateSetting)
{
    struct Case {
        bool western;
        QString field1;
        QString field2;
    };
    // The display format follows the global date setting, not the dialog's era/Western choice.
    const Case cases[] = {
        {false, QStringLiteral("平成18年03月10日"), QStringLiteral("平成18年03月")},
        {true, QStringLiteral("2006年03月10日"), QStringLiteral("2006年03月")},
    };
    for (const Case& c : cases) {
        SetUseWesternDates(c.western);
        DateInputMethodDialog dialog;
        dialog.show();
        dialog.move(100, 50);
        windows.answer = QStringLiteral("20060310");
        // A click on the field itself opens the calendar, like the test button.
        QTest::mouseClick(child(dialog, "TestEdit1"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(dialog, "TestEdit1")->text(), c.field1);
        // The month calendar answers with a six-digit year and month.
        windows.answer = QStringLiteral("200603");
        QTest::mouseClick(child(dialog, "TestEdit2"), Qt::LeftButton);
        EXPECT_EQ(windows.called, "ShowMonCalendar");
        EXPECT_EQ(windows.at, dialog.frameGeometry().topLeft() + QPoint(40, 50));
        EXPECT_EQ(child<QLineEdit>(dialog, "TestEdit2")->text(), c.field2);
        // A cancelled window leaves both fields as they were.
        windows.answer.clear();
        // With the empty answer left in place, both buttons open a window that returns nothing.
        click(dialog, "TestBtn1");
        click(dialog, "TestBtn2");
        EXPECT_EQ(child<QLineEdit>(dialog, "TestEdit1")->text(), c.field1);
        EXPECT_EQ(child<QLineEdit>(dialog, "TestEdit2")->text(), c.field2);
    }
}

TEST_F(DateInputMethodDialogTest, KeysInTheFirstTestField)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // Digits from the main row or keypad, a plain letter and Space open the calendar; Shift or
    // Ctrl combinations, punctuation and arrow keys do not.
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, true},
        {Qt::Key_5, Qt::KeypadModifier, true},
        {Qt::Key_K, Qt::NoModifier, true},
        {Qt::Key_Space, Qt::NoModifier, true},
        {Qt::Key_K, Qt::ShiftModifier, false},
        {Qt::Key_A, Qt::ControlModifier, false},
        {Qt::Key_Minus, Qt::NoModifier, false},
        {Qt::Key_Left, Qt::NoModifier, false},
    };
    DateInputMethodDialog dialog;
    dialog.show();
    auto* field = child<QLineEdit>(dialog, "TestEdit1");
    for (const Case& c : cases) {
        windows.called.clear();
        // An empty answer keeps the field empty while the keys are tried.
        windows.answer.clear();
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(windows.called, c.opens ? "ShowCalendar" : "") << c.key << " " << c.modifiers;
    }
    // Backspace and Delete each clear the whole field, not just one character.
    for (const Qt::Key clearing : {Qt::Key_Backspace, Qt::Key_Delete}) {
        windows.answer = QStringLiteral("20060310");
        // Space fills the field through the window first, so there is something to clear.
        QTest::keyClick(field, Qt::Key_Space);
        // ASSERT, because clearing an already empty field would prove nothing.
        ASSERT_FALSE(field->text().isEmpty());
        QTest::keyClick(field, clearing);
        EXPECT_EQ(field->text(), QString()) << clearing;
    }
}

TEST_F(DateInputMethodDialogTest, TheLabelsAndHintsAreThoseOfTheDialog)
{
    DateInputMethodDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("日付入力方式の設定"));
    struct Case {
        const char* name;
        QString text;
        QString hint;
    };
    const Case cases[] = {
        {"SetBtn", QStringLiteral("設定(&S)"), QString()},
        {"CloseBtn", QStringLiteral("閉じる(&C)"), QStringLiteral("画面を閉じる")},
        {"NextMonthRadio", QStringLiteral("前回入力値の翌月を表示"),
            QStringLiteral("カレンダーで前回入力日の翌月を表示")},
        {"TodayRadio", QStringLiteral("常に本日を表示"), QStringLiteral("カレンダーで今日の属する月を表示")},
        {"EraRadio", QStringLiteral("和暦で入力"), QStringLiteral("450207（昭和45年2月7日）")},
        {"WesternRadio", QStringLiteral("西暦で入力"), QStringLiteral("19700207（1970年2月7日）")},
        {"TestBtn1", QStringLiteral("ﾃｽﾄ表示"), QStringLiteral("ｸﾘｯｸでｶﾚﾝﾀﾞｰが開きます")},
        {"MonCalendarCheck", QStringLiteral("年月カレンダーを使用 （日付指定は不要）"), QString()},
    };
    for (const Case& c : cases) {
        auto* button = child<QAbstractButton>(dialog, c.name);
        EXPECT_EQ(button->text(), c.text) << c.name;
        EXPECT_EQ(button->toolTip(), c.hint) << c.name;
    }
    // The year-month setting is kept for other programs of the date-input library; the dialog says
    // that no field of this program uses it.
    EXPECT_TRUE(child<QLabel>(dialog, "InsuranceNote")
                    ->text()
                    .startsWith(QStringLiteral("※ Rivola には保険加入歴の入力欄はありません。")));
    auto* field = child<QLineEdit>(dialog, "TestEdit1");
    // Read-only: only a window's answer fills the field.
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->toolTip(), QStringLiteral("ｽﾍﾟｰｽ又はｸﾘｯｸでｶﾚﾝﾀﾞｰが開きます"));
    // The Tab bit is clear, so Tab skips the field while a click can still focus it.
    EXPECT_EQ(field->focusPolicy() & Qt::TabFocus, 0) << "no tab stop";
}

TEST_F(DateInputMethodDialogTest, HelpOpensTheDateInputPageShippedBesideTheProgram)
{
    test::HelpOpener opener;
    DateInputMethodDialog dialog;
    dialog.show();
    click(dialog, "HelpBtn");
    ASSERT_EQ(opener.opened.size(), 1u);
    // Only the file name is checked here; the next line checks that the page is shipped in the
    // program's help folder.
    EXPECT_EQ(opener.opened[0].fileName(), QStringLiteral("dateinput.html"));
    EXPECT_TRUE(QFileInfo::exists(test::ProgramDir() + QStringLiteral("/help/dateinput.html")));
}

TEST_F(DateInputMethodDialogTest, CtrlPAloneStartsTheScreenPrint)
{
    DateInputMethodDialog dialog;
    dialog.show();
    // Waits until the window is shown so the key events reach a visible dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* first = child(dialog, "CalendarRadio");
    first->setFocus();
    // The shared helper runs the Ctrl+P check starting from the focused first control.
    test::ExpectOnlyCtrlPOpensPreview(first);
}

} // namespace
} // namespace rivola
