// The wizard's pages opened alone, offscreen: what each page asks and checks, and Cancel and Escape.
#include "tests/recalcui/wizardtest.h"

#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalcui/historygrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace rivola {
namespace {

using namespace test::wizard;

TEST_F(StandaloneWizardTest, TheStartDateIsAskedClearedAndCheckedAgainstTheHistory)
{
    // Case 1 is stored with three history rows, so the start date can be compared with a real
    // first row.
    storedCase(1, 3); // first row 2006-03-10
    auto wizard = open(1, WizardMode::Change);
    // In Change mode two presses of 次へ reach TabSheet7, the page that asks for the start date.
    next(*wizard);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet7"));
    auto* field = child<QLineEdit>(wizard.get(), "Edit2");

    m_dates.answer = QString(); // cancelled: nothing changes
    // SpeedButton2 asks m_dates for a date, and an empty answer leaves both the field and
    // START_DAY untouched.
    click(wizard.get(), "SpeedButton2");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(wizard->attributes().START_DAY, 0);

    m_dates.answer = QStringLiteral("20060310"); // the first row's date: no question
    click(wizard.get(), "SpeedButton2");
    // One answer fills two places: the field shows the Japanese era form and the label beside it
    // the Western form, so 20060310 becomes 平成18年03月10日 and （2006年03月10日）.
    EXPECT_EQ(field->text(), QStringLiteral("平成18年03月10日"));
    EXPECT_EQ(child<QLabel>(wizard.get(), "Edit2Beside")->text(), QStringLiteral("（2006年03月10日）"));
    // A start date equal to the first row's date is allowed, so 次へ passes to TabSheet8 without
    // asking anything.
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet8"));
    EXPECT_TRUE(m_asker.shown().empty());
    click(wizard.get(), "PriorBtn");

    m_dates.answer = QStringLiteral("20060401"); // later than the first row, through the field itself
    // Clicking the field also asks m_dates, and START_DAY takes the answer at once, before the
    // page is left.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(wizard->attributes().START_DAY, DayNumberFromYmd(2006, 4, 1));
    // The answer is set before 次へ because the warning is asked during that call; Cancel keeps the
    // page and all three rows.
    m_asker.answer(AskAnswer::Cancel);
    next(*wizard);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text,
        QStringLiteral("【１件目返済日(2006年3月10日)】よりも後の[計算開始年月日]は処理できません。\r\n"
                       "入力済の[返済履歴データ]を消去しますか？"));
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet7"));
    EXPECT_EQ(wizard->historyList().size(), 3u);
    // はい erases every history row and lets the wizard go on to TabSheet8.
    m_asker.answer(AskAnswer::Yes);
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet8"));
    EXPECT_TRUE(wizard->historyList().empty());

    // An opening balance typed, then the start date cleared: straight to the conditions, the
    // balance kept for the save.
    test::TypeText(QStringLiteral("500000"));
    // SpeedButton18 clears the start date, blanking both the field and the Western label beside
    // it.
    click(wizard.get(), "PriorBtn");
    click(wizard.get(), "SpeedButton18");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(child<QLabel>(wizard.get(), "Edit2Beside")->text(), QString());
    // Without a start date, 次へ skips the opening-balance page and goes to TabSheet3, while
    // START_KARI still holds the 500000 typed on that page.
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    EXPECT_EQ(wizard->attributes().START_DAY, 0);
    EXPECT_EQ(wizard->attributes().START_KARI, 500000);
}

TEST_F(StandaloneWizardTest, AMissingRateOrHistoryKeepsTheUserOnThePage)
{
    // A new case holds no rate and no rows, so each check can be tripped in turn.
    auto wizard = open(3, WizardMode::New);
    next(*wizard);
    next(*wizard);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    // With the rate empty, 次へ stays on TabSheet3 and puts the focus on NumEdit10, the rate field,
    // so typing goes straight into it.
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    EXPECT_EQ(wizard->focusWidget()->objectName(), QStringLiteral("NumEdit10"));
    test::TypeText(QStringLiteral("18"));
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
    // With no rows, 次へ stays on TabSheet4; the two messages are the only ones shown, rate first.
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
    EXPECT_TRUE(wizard->historyList().empty());
    EXPECT_EQ(m_asker.texts(),
        (std::vector<QString> {QStringLiteral("【利率】が未入力です。"),
            QStringLiteral("【借入・返済履歴データ】が未入力です。\r\n履歴データの入力を行って下さい。")}));
    // Going back from the history does not give Enter back to the window.
    click(wizard.get(), "PriorBtn");
    EXPECT_FALSE(wizard->enterGoesToWindow());
}

// Enter on the conditions page moves from field to field, each showing its focus and taking the
// keys meant for it, down to the overpayment rate; 戻る gives the page's first field the focus.
TEST_F(StandaloneWizardTest, EnterOnTheConditionsPageWalksTheFieldsWithTheirFocusShown)
{
    auto wizard = open(3, WizardMode::New);
    next(*wizard);
    next(*wizard);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    // The lambda checks the focus in two ways: that the focused widget has the given name, and
    // that a style option built from it carries both the focus and the keyboard-focus flags.
    const auto expectFocusShownOn = [](const char* name) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(name));
        QStyleOption drawn;
        drawn.initFrom(focused);
        EXPECT_TRUE(drawn.state & QStyle::State_HasFocus) << name;
        // Without it the style draws no focus frame on a radio button or check box.
        EXPECT_TRUE(drawn.state & QStyle::State_KeyboardFocusChange) << name << " shows no focus";
    };
    test::TypeText(QStringLiteral("18"));
    // Return after the rate moves the focus to the first calculation-kind radio button.
    test::PressKey(Qt::Key_Return);
    expectFocusShownOn("KeisanG0");
    // Down selects KeisanG1, and KEISAN_KIND already reads 1 before the page is left.
    test::PressKey(Qt::Key_Down);
    expectFocusShownOn("KeisanG1");
    EXPECT_EQ(wizard->attributes().KEISAN_KIND, 1);
    test::PressKey(Qt::Key_Return);
    expectFocusShownOn("CheckBox2");
    // Space unchecks CheckBox2, which clears SYONITI_UMU.
    test::PressKey(Qt::Key_Space);
    EXPECT_FALSE(wizard->attributes().SYONITI_UMU);
    test::PressKey(Qt::Key_Return);
    expectFocusShownOn("NumEdit2");
    test::TypeText(QStringLiteral("5"));
    // The editor keeps rates scaled by 10000: 5 typed gives 50000, 18 gives 180000, and later 20
    // gives 200000.
    EXPECT_EQ(wizard->editor().overpaymentRate(), 50000);
    EXPECT_EQ(wizard->editor().rate(), 180000);

    // Back from the history page: the rate takes the typing again.
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
    click(wizard.get(), "PriorBtn");
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("NumEdit10"));
    test::TypeText(QStringLiteral("20"));
    EXPECT_EQ(wizard->editor().rate(), 200000);
}

TEST_F(StandaloneWizardTest, ResultDatesFollowTheWesternDatesSetting)
{
    // Case 8 is stored with two rows, so both result grids have a first row to read.
    storedCase(8, 2);
    struct Case {
        const char* seireki;
        const char* firstDate;
    } const cases[] = {{"YES", "06/03/10"}, {"NO", "平18/03/10"}, {"", "06/03/10"}}; // any text but "NO" is yes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seireki);
        // The setting is written before each open, so every wizard starts from the value under
        // test.
        Settings(AppKey()).writeText(
            QStringLiteral("SETTING"), QStringLiteral("SEIREKI"), QString::fromLatin1(c.seireki));
        // Reference mode opens straight on TabSheet5, and one 次へ shows StringGrid3 with the same
        // first date.
        auto wizard = open(8, WizardMode::Reference);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet5"));
        EXPECT_EQ(test::CellText(child<QTableView>(wizard.get(), "StringGrid1")->model(), 0, 0),
            QString::fromUtf8(c.firstDate));
        next(*wizard);
        EXPECT_EQ(test::CellText(child<QTableView>(wizard.get(), "StringGrid3")->model(), 0, 0),
            QString::fromUtf8(c.firstDate));
    }
}

TEST_F(StandaloneWizardTest, CancelOnAnyPageChangesNothingStored)
{
    storedCase(2, 3);
    const std::optional<StoredCase> before = LoadCase(folder(), 2);
    // Steps 0 to 6 cancel on every page reached by 次へ, beginning with the first.
    for (int steps = 0; steps <= 6; ++steps) {
        SCOPED_TRACE(steps);
        auto wizard = open(2, WizardMode::Change);
        // Both edits change only the open wizard: a new name and the first history row removed
        // from its list.
        child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("変更中"));
        wizard->historyList().remove(0);
        for (int i = 0; i < steps; ++i)
            next(*wizard);
        click(wizard.get(), "CancelBtn");
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        const std::optional<StoredCase> after = LoadCase(folder(), 2);
        ASSERT_TRUE(after.has_value());
        // The stored attributes and history must match those loaded before any wizard was opened.
        EXPECT_EQ(after->attributes, before->attributes);
        EXPECT_EQ(after->history, before->history);
    }
}

TEST_F(StandaloneWizardTest, CancelAndTheCloseBoxAskBeforeTypedWorkIsThrownAway)
{
    storedCase(6, 3);
    const auto toHistoryLine4 = [](CaseWizard& wizard) {
        for (int page = 0; page < 4; ++page)
            next(wizard);
        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet4"));
        wizard.historyGrid()->selectCell(1, 4);
    };
    struct Case {
        const char* what;
        WizardMode mode;
        std::function<void(CaseWizard&)> change;
        // asks tells whether closing must show the discard question.
        bool asks;
    } const cases[] = {
        {"nothing changed", WizardMode::Change, [](CaseWizard& wizard) { next(wizard); }, false},
        {"opened for reference", WizardMode::Reference, [](CaseWizard& wizard) { next(wizard); }, false},
        {"a name typed", WizardMode::Change,
            [](CaseWizard& wizard) {
                next(wizard);
                test::TypeText(QStringLiteral("X"));
            },
            true},
        {"a history row typed", WizardMode::Change,
            [&](CaseWizard& wizard) {
                toHistoryLine4(wizard);
                typeRows({{"060610", "", "1000", ""}});
            },
            true},
        {"a date being typed, not committed", WizardMode::Change,
            [&](CaseWizard& wizard) {
                toHistoryLine4(wizard);
                test::TypeText(QStringLiteral("0606"));
            },
            true},
    };
    struct Way {
        const char* what;
        std::function<void(CaseWizard&)> close;
    } const ways[] = {
        {"キャンセル", [](CaseWizard& wizard) { click(&wizard, "CancelBtn"); }},
        {"close box", [](CaseWizard& wizard) { wizard.close(); }},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.what) + " / " + way.what);
            auto wizard = open(6, c.mode);
            c.change(*wizard);
            const std::size_t shownBefore = m_asker.shown().size();
            // When nothing was typed, or the case was opened for reference, either way closes the
            // wizard at once, rejected, with no question.
            if (!c.asks) {
                way.close(*wizard);
                EXPECT_FALSE(wizard->isVisible());
                EXPECT_EQ(wizard->result(), QDialog::Rejected);
                EXPECT_EQ(m_asker.shown().size(), shownBefore);
                continue;
            }
            // いいえ keeps the wizard open on its page with everything typed.
            const QString page = pageName(*wizard);
            const CaseAttributes typed = wizard->attributes();
            const std::size_t rows = wizard->historyList().size();
            // The answer is set before closing, because the question is asked during the close.
            m_asker.answer(AskAnswer::No);
            way.close(*wizard);
            ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
            EXPECT_EQ(m_asker.shown().back().text, QStringLiteral("入力内容を破棄してもよろしいですか？"));
            EXPECT_EQ(m_asker.shown().back().kind, AskKind::Confirmation);
            EXPECT_EQ(m_asker.shown().back().buttons, AskButtons::YesNoDefaultNo);
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_EQ(pageName(*wizard), page);
            EXPECT_EQ(wizard->attributes(), typed);
            EXPECT_EQ(wizard->historyList().size(), rows);
            // はい closes it without saving.
            m_asker.answer(AskAnswer::Yes);
            way.close(*wizard);
            EXPECT_FALSE(wizard->isVisible());
            EXPECT_EQ(wizard->result(), QDialog::Rejected);
            EXPECT_EQ(LoadCase(folder(), 6)->history.size(), 3u);
        }
    }
}

TEST_F(StandaloneWizardTest, EscapeOnAnyPageKeepsTheWizardOpenWithEverythingTyped)
{
    storedCase(5, 3);
    auto wizard = open(5, WizardMode::Change);
    // finished counts QDialog::finished, which shows that Escape never ended the dialog, not even
    // for a moment.
    int finished = 0;
    QObject::connect(wizard.get(), &QDialog::finished, [&finished] { ++finished; });
    // The seven pages of a case without a start date, the last one included.
    for (int page = 0; page < 7; ++page) {
        const QString shown = pageName(*wizard);
        SCOPED_TRACE(shown.toStdString());
        // Only the history page has an open cell editor, so Escape is first pressed inside the
        // editor after 07 is typed.
        if (shown == QStringLiteral("TabSheet4")) {
            // In an open cell editor of the grid, and on the grid itself.
            wizard->historyGrid()->selectCell(1, 4);
            test::TypeText(QStringLiteral("07"));
            test::PressKey(Qt::Key_Escape);
            EXPECT_TRUE(wizard->isVisible());
        }
        // Escape goes both to the focused widget and to the dialog itself, and neither one closes
        // the wizard.
        test::PressKey(Qt::Key_Escape);
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(pageName(*wizard), shown);
        EXPECT_EQ(wizard->historyList().size(), 3u);
        EXPECT_EQ(wizard->attributes().GYOSYA_NAME, "テスト金融");
        // 次へ is skipped after the seventh page, so the loop ends on that page.
        if (page < 6)
            next(*wizard);
    }
    // TabSheet6 is the seventh page of this case; after seven Escapes in all, nothing was asked
    // and no error was reported.
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    EXPECT_TRUE(m_asker.shown().empty());
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace rivola
