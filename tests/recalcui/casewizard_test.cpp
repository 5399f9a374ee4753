// The wizard driven from the real case list, offscreen, against a database folder of its own.
#include "tests/recalcui/wizardtest.h"

#include "input/numberedit.h"
#include "recalcui/historygrid.h"
#include "shell/databasecasestore.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::wizard;
using test::Row;

// One case through its whole life from the list window: added, checked against the calculation,
// saved, changed, referred to while a second writer changes it, then deleted, with the list and
// LoadCase(location(), 0) checked after each stage.
TEST_P(StoreWizardTest, ACaseTypedInIsCalculatedSavedListedChangedAndDeleted)
{
    DatabaseCaseStore store;
    // The list is not shown: the offscreen platform would keep it the active window behind the
    // modal wizard, and key presses reach only the active window's focus.
    CaseListWindow list(store, recordErrors());
    // Adding is possible on an empty list.
    EXPECT_TRUE(child<QPushButton>(&list, "AddBtn1")->isEnabled());

    // The calculation example: a 300,000 borrowing at 29.2 %, three repayments, method 0, no
    // interest on the day of the borrowing.
    const std::vector<T_RIREKI_REC> typed {Row(2007, 4, 1, 300000, 0, 292000, 0), Row(2007, 5, 1, 0, 20000, 292000, 1),
        Row(2007, 6, 1, 0, 3000, 292000, 2), Row(2007, 7, 1, 0, 10000, 292000, 3)};
    // drive presses the named list button and hands the wizard that opens to the lambda; the
    // checks after it see the list as the wizard left it. The rows above carry 292000, the stored
    // form of the 29.2 typed on the conditions page (×10000, as 180000 is shown as 18.000%).
    drive(list, "AddBtn1", [&](CaseWizard& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("引直計算の入力ウイザード"));
        EXPECT_EQ(pageName(wizard), QStringLiteral("TabSheet1"));
        // A new case starts on RadioButton6 with all four choices enabled, and with PriorBtn
        // disabled on the first page.
        EXPECT_TRUE(child<QRadioButton>(&wizard, "RadioButton6")->isChecked());
        for (const char* name : {"RadioButton3", "RadioButton4", "RadioButton5", "RadioButton6"})
            EXPECT_TRUE(child<QRadioButton>(&wizard, name)->isEnabled()) << name;
        EXPECT_FALSE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet2"));
        child<QLineEdit>(&wizard, "LabeledEdit1")->setText(QStringLiteral("サンプル信販"));
        child<QLineEdit>(&wizard, "LabeledEdit2")->setText(QStringLiteral("山田太郎"));
        // Enter moves on to the next field.
        child<QLineEdit>(&wizard, "LabeledEdit1")->setFocus();
        test::PressKey(Qt::Key_Return);
        EXPECT_EQ(wizard.focusWidget()->objectName(), QStringLiteral("LabeledEdit2"));
        next(wizard);
        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet7"));
        next(wizard); // no start date: straight to the conditions
        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet3"));
        // 29.2 goes into the focused rate field; clicking CheckBox2 leaves SYONITI_UMU false,
        // which is checked on TabSheet5.
        test::TypeText(QStringLiteral("29.2"));
        click(&wizard, "CheckBox2");
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet4"));
        EXPECT_FALSE(wizard.enterGoesToWindow());
        // Dates are typed as yymmdd; the totals follow from the rows: borrowing 300,000,
        // repayments 20,000 + 3,000 + 10,000 = 33,000.
        typeRows({{"070401", "300000", "", ""}, {"070501", "", "20000", ""}, {"070601", "", "3000", ""},
            {"070701", "", "10000", ""}});
        ASSERT_EQ(wizard.historyList().size(), 4u);
        EXPECT_EQ(child<NumberEdit>(&wizard, "KariireTotal")->Text(), QStringLiteral("300,000"));
        EXPECT_EQ(child<NumberEdit>(&wizard, "HensaiTotal")->Text(), QStringLiteral("33,000"));
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet5"));
        // The attributes are taken once and used for both result tables, each compared with a
        // calculation run on typed and these conditions.
        const CaseAttributes conditions = wizard.attributes();
        EXPECT_EQ(conditions.SYONITI_UMU, false);
        auto* lender = child<QTableView>(&wizard, "StringGrid1");
        expectTableAsCalculated(lender, ResultKind::Lender, typed, conditions);
        // 7,200 is 300,000 × 0.292 × 30 / 365, the interest for the 30 days from 07/04/01 to
        // 07/05/01.
        EXPECT_EQ(test::CellText(lender->model(), 1, 4), QStringLiteral("29.200"));
        EXPECT_EQ(test::CellText(lender->model(), 1, 5), QStringLiteral("7,200"));
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet6"));
        EXPECT_EQ(child<QPushButton>(&wizard, "NextBtn")->text(), QStringLiteral("次へ(&N) >"));
        auto* recalc = child<QTableView>(&wizard, "StringGrid3");
        expectTableAsCalculated(recalc, ResultKind::Recalc, typed, conditions);
        const std::vector<const char*> expectedLines[] = {
            {"平19/04/01", "300,000", "0", "", "18.000", "0", "0", "300,000", "", "0", ""},
            {"平19/05/01", "0", "20,000", "30", "18.000", "4,438", "15,562", "284,438", "", "0", ""},
            {"平19/06/01", "0", "3,000", "31", "18.000", "4,348", "0", "284,438", "1,348", "0", ""},
            {"平19/07/01", "0", "10,000", "30", "18.000", "4,208", "4,444", "279,994", "-1,348", "0", ""},
        };
        for (int line = 0; line < 4; ++line)
            for (int column = 0; column < 11; ++column)
                EXPECT_EQ(test::CellText(recalc->model(), line, column), QString::fromUtf8(expectedLines[line][column]))
                    << line << "/" << column;

        // Back and forward again calculates afresh, with the same figures.
        click(&wizard, "PriorBtn");
        EXPECT_EQ(pageName(wizard), QStringLiteral("TabSheet5"));
        // Going back does not change the button text, and coming forward again gives the same
        // balance of 279,994.
        EXPECT_EQ(child<QPushButton>(&wizard, "NextBtn")->text(), QStringLiteral("次へ(&N) >"));
        next(wizard);
        EXPECT_EQ(test::CellText(recalc->model(), 3, 7), QStringLiteral("279,994"));
        next(wizard);
        ASSERT_EQ(pageName(wizard), QStringLiteral("ClaimPage"));
        // Only on ClaimPage does the button read 完了; its step closes the wizard as Accepted and
        // writes the case.
        EXPECT_EQ(child<QPushButton>(&wizard, "NextBtn")->text(), QStringLiteral("完了"));
        next(wizard);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    // The list row shows the two names and the history count, 4.
    ASSERT_EQ(list.listView()->rowCount(), 1);
    EXPECT_EQ(list.listView()->item(0, 0)->text(), QStringLiteral("サンプル信販"));
    EXPECT_EQ(list.listView()->item(0, 1)->text(), QStringLiteral("山田太郎"));
    EXPECT_EQ(list.listView()->item(0, 2)->text(), QStringLiteral("4"));
    std::optional<StoredCase> saved = LoadCase(location(), 0);
    ASSERT_TRUE(saved.has_value());
    // The attributes hold the rate as 29.2, while each history row holds 292000; the whole typed
    // history comes back unchanged.
    EXPECT_EQ(saved->attributes.RIRITSU, 29.2);
    EXPECT_FALSE(saved->attributes.SYONITI_UMU);
    EXPECT_EQ(saved->history, typed);

    // Changed: the stored case comes back into the inputs and the grid; a row is added.
    selectLine(list, 0);
    // An existing case opens with RadioButton4 checked and its stored rate back in NumEdit10 as
    // 29.200.
    drive(list, "UpBtn1", [&](CaseWizard& wizard) {
        EXPECT_TRUE(child<QRadioButton>(&wizard, "RadioButton4")->isChecked());
        EXPECT_EQ(child<QLineEdit>(&wizard, "LabeledEdit1")->text(), QStringLiteral("サンプル信販"));
        next(wizard);
        next(wizard);
        next(wizard);
        EXPECT_EQ(child<NumberEdit>(&wizard, "NumEdit10")->Text(), QStringLiteral("29.200"));
        next(wizard);
        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet4"));
        EXPECT_EQ(wizard.historyGrid()->gridModel()->cell(4, 1), QStringLiteral("07/07/01"));
        wizard.historyGrid()->selectCell(1, 5);
        typeRows({{"070801", "", "5000", ""}});
        // An emptied second name is listed as 未入力.
        child<QLineEdit>(&wizard, "LabeledEdit2")->setText(QString());
        next(wizard);
        next(wizard);
        next(wizard);
        next(wizard);
    });
    EXPECT_EQ(list.listView()->item(0, 1)->text(), QStringLiteral("未入力"));
    EXPECT_EQ(list.listView()->item(0, 2)->text(), QStringLiteral("5"));
    saved = LoadCase(location(), 0);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->history.size(), 5u);
    // The added row took the rate of the line above it, 292000.
    EXPECT_EQ(saved->history[4], Row(2007, 8, 1, 0, 5000, 292000, 4));

    // Referred to: straight to the lender's table; "完了" writes nothing.
    selectLine(list, 0);
    drive(list, "RefBtn1", [&](CaseWizard& wizard) {
        EXPECT_EQ(pageName(wizard), QStringLiteral("TabSheet5"));
        EXPECT_FALSE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        EXPECT_EQ(test::CellText(child<QTableView>(&wizard, "StringGrid1")->model(), 4, 2), QStringLiteral("5,000"));
        // A second writer changes the stored name behind the open wizard; since finishing writes
        // nothing, this change must survive.
        CaseAttributes behind = saved->attributes;
        behind.GYOSYA_NAME = "他のPCで変更";
        SaveCase(location(), behind, saved->history);
        next(wizard);
        // PriorBtn works on TabSheet6 but is disabled again once back on TabSheet5, the first page
        // in this mode.
        EXPECT_TRUE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        click(&wizard, "PriorBtn");
        EXPECT_FALSE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        next(wizard);
        next(wizard);
        next(wizard);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    EXPECT_EQ(LoadCase(location(), 0)->attributes.GYOSYA_NAME, "他のPCで変更");
    // The list shows what the other PC stored while the wizard was open.
    EXPECT_EQ(list.listView()->item(0, 0)->text(), QStringLiteral("他のPCで変更"));

    // Deleted from the start page.
    selectLine(list, 0);
    // The answer is queued before the question is asked, so the delete goes ahead without a real
    // dialog.
    m_asker.answer(AskAnswer::Yes);
    drive(list, "UpBtn1", [&](CaseWizard& wizard) {
        // On the start page RadioButton5 makes the next step ask, delete and close at once.
        click(&wizard, "RadioButton5");
        next(wizard);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_TRUE(wizard.caseDeleted());
    });
    EXPECT_EQ(m_asker.texts().back(), QStringLiteral("データを削除しますか？"));
    EXPECT_EQ(list.listView()->rowCount(), 0);
    EXPECT_FALSE(LoadCase(location(), 0).has_value());
    EXPECT_TRUE(ListCases(location()).empty());
    // No error message was recorded at any stage.
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace rivola
