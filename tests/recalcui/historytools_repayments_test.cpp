// The estimated repayments of the history page, opened by their button in the real wizard, offscreen.
#include "tests/recalcui/historytoolstest.h"

#include "recalcui/repaymentscheduledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace rivola {
namespace {

using namespace test::historytools;
using test::Row;

// ---- Estimated repayments ---------------------------------------------------------------------

TEST_F(HistoryToolsTest, GenerationStartsFromTheHistoryOrTheDefaultDates)
{
    struct Case {
        std::vector<T_RIREKI_REC> history;
        QDate first, last;
    } const cases[] = {
        {FiveRows(), QDate(2008, 1, 10), QDate(2008, 5, 10)},
        {{}, QDate(2003, 12, 25), QDate(2009, 12, 25)},
    };
    for (const Case& c : cases) {
        // Builds the wizard directly and fills its history list, without going through the history
        // page.
        auto wizard = std::make_unique<CaseWizard>(2, WizardMode::New, folder(), [](const std::exception&) {});
        ASSERT_TRUE(wizard->Open());
        for (const T_RIREKI_REC& row : c.history)
            wizard->historyList().add(row);
        runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
            // With a history, the default dates come from its rows; without one, they are
            // 2003/12/25 and 2009/12/25.
            EXPECT_EQ(child<QDateEdit>(&dialog, "DateTimePicker1")->date(), c.first);
            EXPECT_EQ(child<QDateEdit>(&dialog, "DateTimePicker2")->date(), c.last);
            EXPECT_EQ(
                child<QDateEdit>(&dialog, "DateTimePicker1")->text(), c.first.toString(QStringLiteral("yyyy/MM/dd")));
            EXPECT_EQ(child<QSpinBox>(&dialog, "SpinEdit1")->value(), 25);
            EXPECT_FALSE(child<QCheckBox>(&dialog, "CheckBox1")->isChecked());
            EXPECT_FALSE(child<QCheckBox>(&dialog, "CheckBox2")->isChecked());
            EXPECT_EQ(child<QComboBox>(&dialog, "ComboBox1")->currentText(), QStringLiteral("休日設定なし"));
            EXPECT_FALSE(child<QGroupBox>(&dialog, "KyujituH")->isEnabled());
            EXPECT_TRUE(child<QRadioButton>(&dialog, "KyujituH0")->isChecked());
            EXPECT_EQ(child<NumberEdit>(&dialog, "NumEdit1")->Value(), 0);
        });
    }
}

TEST_F(HistoryToolsTest, GenerationIsEnabledByTheAmountOrTheHolidayHandling)
{
    auto wizard = openHistoryPage(FiveRows());
    runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
        auto* setting = child<QComboBox>(&dialog, "ComboBox1");
        auto* handling = child<QGroupBox>(&dialog, "KyujituH");
        // The setting enables the handling, not the button.
        for (const auto& [index, enabled] : {std::pair {0, true}, {2, false}, {1, true}}) {
            setting->setCurrentIndex(index);
            EXPECT_EQ(handling->isEnabled(), enabled) << index;
        }
        // Changing the setting alone, with no amount entered, leaves saving disabled.
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        // Choosing a holiday handling enables saving even without an amount.
        click(&dialog, "KyujituH1");
        EXPECT_TRUE(dialog.saveButton()->isEnabled());
    });
    // A second opening starts with saving disabled again, and here an amount enables it.
    runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
        child<QDateEdit>(&dialog, "DateTimePicker1")->setDate(QDate(2008, 4, 25));
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "20000");
        EXPECT_TRUE(dialog.saveButton()->isEnabled());
        // Closing generates nothing and asks nothing.
        click(&dialog, "SpeedButton1");
        EXPECT_FALSE(dialog.isVisible());
    });
    // Closing asked nothing, and the history is as it was.
    EXPECT_TRUE(m_asker->shown().empty());
    EXPECT_EQ(rows(*wizard), FiveRows());
}

// Every check of "作成(&S)" in its order: a case breaks its own rule and may break later ones.
TEST_F(HistoryToolsTest, GenerationChecksInOrderAndChangesNothingWhenRefused)
{
    struct Case {
        const char* what;
        QDate first, last;
        const char* amount;
        int setting; // ComboBox1
        bool monthEnd;
        int contractDay;
        const char* message;
        // Only the missing-amount refusal leaves saving disabled afterwards.
        bool disables;
    } const cases[] = {
        {"first date before the start date", {2008, 1, 9}, {2008, 1, 9}, "", 2, false, 10,
            "【計算開始年月日(2008年1月10日)】よりも前の[１件目返済日]は処理できません。", false},
        {"no amount", {2008, 1, 10}, {2008, 2, 10}, "", 2, false, 11, "【毎月返済額】を入力して下さい。", true},
        {"one month apart", {2008, 1, 10}, {2008, 2, 10}, "20000", 2, false, 11,
            "【１件目と最終の返済日】の入力に矛盾があります。", false},
        {"first date not a month end", {2008, 4, 29}, {2008, 7, 30}, "20000", 2, true, 25,
            "【１件目の返済日】を約定返済日と同じく月末にして下さい。", false},
        {"first date not the contract day", {2008, 4, 24}, {2008, 7, 30}, "20000", 2, false, 25,
            "【１件目の返済日】を約定返済日と同じく返済日にして下さい。", false},
        {"last date not a month end", {2008, 4, 30}, {2008, 7, 30}, "20000", 2, true, 25,
            "【最終返済日】を約定返済日と同じく月末にして下さい。", false},
        {"last date not the contract day", {2008, 4, 25}, {2008, 7, 30}, "20000", 2, false, 25,
            "【最終返済日】を約定返済日と同じく返済日にして下さい。", false},
    };
    // The calculation start date is 2008/1/10, so a first date of 2008/1/9 is the first case
    // refused.
    auto wizard = openHistoryPage(FiveRows(), DayNumberFromYmd(2008, 1, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
            child<QDateEdit>(&dialog, "DateTimePicker1")->setDate(c.first);
            child<QDateEdit>(&dialog, "DateTimePicker2")->setDate(c.last);
            child<QSpinBox>(&dialog, "SpinEdit1")->setValue(c.contractDay);
            child<QCheckBox>(&dialog, "CheckBox1")->setChecked(c.monthEnd);
            // The holiday handling changed back and forth enables the button without an amount.
            child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(0);
            click(&dialog, "KyujituH1");
            click(&dialog, "KyujituH0");
            child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(c.setting);
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.amount);
            // The button must be enabled, or the click below would not reach the checks.
            ASSERT_TRUE(dialog.saveButton()->isEnabled());
            click(&dialog, "SBSave");
            // A refusal leaves the dialog open, with the warning as its only effect.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.saveButton()->isEnabled(), !c.disables);
        });
        // Exactly one warning for each case, because each refusal stops at its first failed check.
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Warning);
        // A fresh asker for each case, so the next case's count starts from zero.
        newAsker();
        EXPECT_EQ(rows(*wizard), FiveRows());
        EXPECT_EQ(line(*wizard, 5)[0], QStringLiteral("08/05/10"));
    }
}

TEST_F(HistoryToolsTest, GenerationReplacesOrExtendsTheHistory)
{
    const auto D = DayNumberFromYmd;
    struct Case {
        const char* what;
        int setting;
        bool keep;
        std::vector<DayNumber> dates;
    } const cases[] = {
        {"no holiday setting", 2, false, {D(2008, 4, 25), D(2008, 5, 25), D(2008, 6, 25), D(2008, 7, 25)}},
        {"Saturdays, Sundays and holidays: Sunday 25 May moves to the 26th", 0, false,
            {D(2008, 4, 25), D(2008, 5, 26), D(2008, 6, 25), D(2008, 7, 25)}},
        {"kept rows stay first", 2, true, {D(2008, 4, 25), D(2008, 5, 25), D(2008, 6, 25), D(2008, 7, 25)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto wizard = openHistoryPage(FiveRows());
        const int result
            = runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
                  child<QDateEdit>(&dialog, "DateTimePicker1")->setDate(QDate(2008, 4, 25));
                  child<QDateEdit>(&dialog, "DateTimePicker2")->setDate(QDate(2008, 7, 25));
                  child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(c.setting);
                  // CheckBox2 keeps the existing rows and adds the generated ones after them.
                  child<QCheckBox>(&dialog, "CheckBox2")->setChecked(c.keep);
                  typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "20000");
                  click(&dialog, "SBSave");
              });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_TRUE(m_asker->shown().empty());
        std::vector<T_RIREKI_REC> expected = c.keep ? FiveRows() : std::vector<T_RIREKI_REC> {};
        for (std::size_t i = 0; i < c.dates.size(); ++i)
            expected.push_back({c.dates[i], static_cast<std::int32_t>(i + 1), 0, 20000, 292000});
        EXPECT_EQ(rows(*wizard), expected);
        // Shown in list order, without re-sorting, and the lines below are empty.
        const int shown = static_cast<int>(expected.size());
        for (int n = 1; n <= shown; ++n)
            EXPECT_EQ(line(*wizard, n)[0], GridDateText(expected[static_cast<std::size_t>(n - 1)].DATE)) << n;
        // The last shown line is the last generated date.
        EXPECT_EQ(line(*wizard, shown), Texts({"08/07/25", "0", "20,000", "29.200%"}));
        EXPECT_EQ(line(*wizard, shown + 1), Texts({"", "", "", ""}));
        // Four repayments of 20,000 make 80,000; keeping the five rows adds their 80,000.
        EXPECT_EQ(total(*wizard, "HensaiTotal"), c.keep ? QStringLiteral("160,000") : QStringLiteral("80,000"));
        EXPECT_EQ(total(*wizard, "KariireTotal"), c.keep ? QStringLiteral("500,000") : QStringLiteral("0"));
    }
}

TEST_F(HistoryToolsTest, GenerationBeyondTheLargestHistoryIsRefusedBeforeAnythingChanges)
{
    // 32,765 rows kept and four generated: one more than a history holds.
    auto wizard = std::make_unique<CaseWizard>(3, WizardMode::New, folder(), [](const std::exception&) {});
    ASSERT_TRUE(wizard->Open());
    // 32,765 rows; four generated rows kept after them make 32,769, one more than the maximum of
    // 32,768.
    for (int i = 0; i < 32765; ++i)
        wizard->historyList().add(Row(2000, 1, 1, 0, 1, 180000, i));
    wizard->historyGrid()->ShowList();
    for (const bool keep : {true, false}) {
        runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
            child<QDateEdit>(&dialog, "DateTimePicker1")->setDate(QDate(2008, 4, 25));
            child<QDateEdit>(&dialog, "DateTimePicker2")->setDate(QDate(2008, 7, 25));
            child<QCheckBox>(&dialog, "CheckBox2")->setChecked(keep);
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "20000");
            click(&dialog, "SBSave");
            // Keeping the rows is refused and leaves the dialog open. Replacing them leaves only
            // four rows, so the dialog closes.
            EXPECT_EQ(dialog.isVisible(), keep);
        });
        if (keep) {
            EXPECT_EQ(m_asker->texts(),
                std::vector<QString> {QStringLiteral("作成する返済データが多すぎます。（最大32768件）")});
            EXPECT_EQ(wizard->historyList().size(), 32765u);
            // After the refusal, the list and the grid both still hold the kept rows.
            EXPECT_EQ(wizard->historyGrid()->gridModel()->cell(32765, 1), QStringLiteral("00/01/01"));
        } else {
            // No message but the refusal before.
            EXPECT_EQ(m_asker->texts(),
                std::vector<QString> {QStringLiteral("作成する返済データが多すぎます。（最大32768件）")});
            EXPECT_EQ(wizard->historyList().size(), 4u);
            EXPECT_EQ(wizard->historyGrid()->gridModel()->cell(32765, 1), QString());
        }
    }
}

} // namespace
} // namespace rivola
