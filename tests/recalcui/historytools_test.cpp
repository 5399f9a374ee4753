// The three tools of the history page, opened by their buttons in the real wizard, offscreen: the
// bulk rate change, the range delete and the estimated repayments.
#include "caseedit/historygridtext.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "input/numberedit.h"
#include "platform/os/sjis.h"
#include "recalc/daynumber.h"
#include "recalcui/casewizard.h"
#include "recalcui/historygrid.h"
#include "recalcui/historyimport.h"
#include "recalcui/rangedeletedialog.h"
#include "recalcui/ratechangedialog.h"
#include "recalcui/repaymentscheduledialog.h"
#include "tests/db/dbtestsupport.h"
#include "tests/recalcui/wizardsupport.h"
#include "tests/support/scriptedasker.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rivola {
namespace {

using test::Row;

template <typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types into a field as the user does: the focus goes there, then the keys.
void typeInto(QWidget* field, const char* text)
{
    field->setFocus();
    test::TypeText(QString::fromLatin1(text));
}

// The five rows of the case: a borrowing on 10 January 2008, then four repayments of 20,000.
std::vector<T_RIREKI_REC> FiveRows()
{
    std::vector<T_RIREKI_REC> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(Row(2008, 1 + i, 10, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000, 180000, i));
    return rows;
}

class HistoryToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        EnsureTables(folder());
        SetDatabaseFolder(folder());
    }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // The wizard on the history page of a stored case at 29.2 % with the rows.
    std::unique_ptr<CaseWizard> openHistoryPage(const std::vector<T_RIREKI_REC>& rows, DayNumber startDay = 0)
    {
        CaseAttributes attributes;
        attributes.SEQ = 1;
        attributes.GYOSYA_NAME = "テスト金融";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 29.2;
        attributes.START_DAY = startDay;
        SaveCase(folder(), attributes, rows);
        auto wizard = std::make_unique<CaseWizard>(
            1, WizardMode::Change, folder(), [](const std::exception& error) { ADD_FAILURE() << error.what(); });
        EXPECT_TRUE(wizard->Open());
        test::ShowActive(wizard.get());
        const int pages = startDay != 0 ? 5 : 4;
        for (int i = 0; i < pages; ++i)
            child<QPushButton>(wizard.get(), "NextBtn")->click();
        EXPECT_EQ(wizard->currentPage()->objectName(), QStringLiteral("TabSheet4"));
        return wizard;
    }

    // Opens a tool by its button and runs the steps in its modal dialog; a dialog still open
    // afterwards is closed without a question. Returns the dialog's result.
    template <typename Dialog>
    int runTool(CaseWizard& wizard, const char* button, const std::function<void(Dialog&)>& steps)
    {
        bool ran = false;
        int result = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << button;
            ran = true;
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QObject::connect(dialog, &QDialog::finished, [&](int code) { result = code; });
            steps(*dialog);
            if (dialog->isVisible())
                dialog->done(-2);
        });
        child<QPushButton>(&wizard, button)->click();
        EXPECT_TRUE(ran) << button << " opened no dialog";
        return result;
    }

    // The texts of columns 1 to 4 of a grid line.
    static QStringList line(const CaseWizard& wizard, int n)
    {
        QStringList texts;
        for (int column = 1; column <= 4; ++column)
            texts << wizard.historyGrid()->gridModel()->cell(n, column);
        return texts;
    }
    static std::vector<T_RIREKI_REC> rows(const CaseWizard& wizard)
    {
        std::vector<T_RIREKI_REC> list;
        for (std::size_t i = 0; i < wizard.historyList().size(); ++i)
            list.push_back(wizard.historyList()[i]);
        return list;
    }
    static QString total(const CaseWizard& wizard, const char* name)
    {
        return child<NumberEdit>(&wizard, name)->Text();
    }
    static void click(const QWidget* dialog, const char* name) { child<QAbstractButton>(dialog, name)->click(); }

    QTemporaryDir m_dir;
    // A fresh record of the messages for the next case.
    void newAsker()
    {
        m_asker.reset();
        m_asker = std::make_unique<test::ScriptedAsker>();
    }

    std::unique_ptr<test::ScriptedAsker> m_asker = std::make_unique<test::ScriptedAsker>();
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

TEST_F(HistoryToolsTest, EachToolOpensAtTheWizardsLowerRightWithItsButtonDisabled)
{
    auto wizard = openHistoryPage(FiveRows());
    struct Case {
        const char* button;
        const char* caption;
        const char* save;
    } const cases[] = {
        {"RateChangeBtn", "利率の一括変換", "変更(&S)"},
        {"GenerateBtn", "推定返済データ一括生成", "作成(&S)"},
        {"RangeDeleteBtn", "範囲選択データ一括削除", "削除(&D)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        runTool<HistoryToolDialog>(*wizard, c.button, [&](HistoryToolDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(dialog.saveButton()->text(), QString::fromUtf8(c.save));
            EXPECT_FALSE(dialog.saveButton()->isEnabled());
            EXPECT_EQ(child<QToolButton>(&dialog, "SpeedButton1")->text(), QStringLiteral("閉じる(&C)"));
            EXPECT_EQ(child<QToolButton>(&dialog, "SpeedButton1")->toolTip(), QStringLiteral("画面を閉じる"));
            const QRect frame = dialog.frameGeometry();
            const QRect wizardFrame = wizard->frameGeometry();
            EXPECT_EQ(frame.right(), wizardFrame.right());
            EXPECT_EQ(frame.bottom(), wizardFrame.bottom() - 30);
            // Closing with nothing typed asks nothing.
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
    }
    EXPECT_TRUE(m_asker->shown().empty());
    EXPECT_EQ(rows(*wizard), FiveRows());
}

// ---- Bulk rate change -------------------------------------------------------------------------

TEST_F(HistoryToolsTest, RateChangeSetsTheRateFromTheLineOnAndKeepsEverythingElse)
{
    struct Case {
        const char* rate;
        const char* line;
        int firstChanged; // 0 = none
    } const cases[] = {
        {"15", "3", 3}, {"20.5", "1", 1}, // every row
        {"15", "6", 0}, // beyond the last row: nothing, and the dialog still closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto wizard = openHistoryPage(FiveRows());
        const int result = runTool<RateChangeDialog>(*wizard, "RateChangeBtn", [&](RateChangeDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.rate);
            EXPECT_TRUE(dialog.saveButton()->isEnabled());
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.line);
            click(&dialog, "SBSave");
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(result, QDialog::Accepted);
        const std::int64_t rate = std::string(c.rate) == "15" ? 150000 : 205000;
        const QString rateText = rate == 150000 ? QStringLiteral("15.000%") : QStringLiteral("20.500%");
        std::vector<T_RIREKI_REC> expected = FiveRows();
        for (int n = 1; n <= 5; ++n) {
            const bool changed = c.firstChanged != 0 && n >= c.firstChanged;
            if (changed)
                expected[static_cast<std::size_t>(n - 1)].RIRITSU = rate;
            EXPECT_EQ(line(*wizard, n)[3], changed ? rateText : QStringLiteral("18.000%")) << n;
        }
        EXPECT_EQ(rows(*wizard), expected);
        EXPECT_EQ(line(*wizard, 6), Texts({"", "", "", ""}));
        EXPECT_EQ(total(*wizard, "KariireTotal"), QStringLiteral("500,000"));
        EXPECT_EQ(total(*wizard, "HensaiTotal"), QStringLiteral("80,000"));
        EXPECT_TRUE(m_asker->shown().empty());
    }
}

TEST_F(HistoryToolsTest, RateChangeRefusesAMissingRateOrLineAndDisablesItsButton)
{
    auto wizard = openHistoryPage(FiveRows());
    struct Case {
        const char* rate; // "" = not typed
        const char* line;
        const char* message;
        const char* focus;
    } const cases[] = {
        {"", "3", "【変更後の利率】を入力して下さい。", "NumEdit1"},
        {"", "", "【変更後の利率】を入力して下さい。", "NumEdit1"}, // the rate is checked first
        {"18", "", "【何行目】を入力して下さい。", "NumEdit3"},
        {"0", "0", "【変更後の利率】を入力して下さい。", "NumEdit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + "/" + c.line);
        runTool<RateChangeDialog>(*wizard, "RateChangeBtn", [&](RateChangeDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.rate);
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.line);
            // A field left empty is changed and changed back, so the button is enabled.
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(child<NumberEdit>(&dialog, "NumEdit3")->Value() + 1);
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(child<NumberEdit>(&dialog, "NumEdit3")->Value() - 1);
            ASSERT_TRUE(dialog.saveButton()->isEnabled());
            m_asker->answer(AskAnswer::Ok);
            click(&dialog, "SBSave");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.saveButton()->isEnabled());
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromLatin1(c.focus));
            // Closing now asks nothing: the button is disabled.
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(m_asker->shown()[0].buttons, AskButtons::Ok);
        newAsker();
        EXPECT_EQ(rows(*wizard), FiveRows());
    }
}

// ---- Closing questions ------------------------------------------------------------------------

TEST_F(HistoryToolsTest, ClosingWithTypedValuesAsksWhetherToApplyThemFirst)
{
    const QString rateQuestion = QStringLiteral(
        "データは入力されていますが\r\n変更が反映されていません。\r\n変更が反映してから「終了」しますか？");
    const QString deleteQuestion = QStringLiteral(
        "データは入力されていますが\r\n削除が反映されていません。\r\n削除が反映してから「終了」しますか？");
    std::vector<T_RIREKI_REC> rateChanged = FiveRows();
    for (std::size_t i = 1; i < 5; ++i)
        rateChanged[i].RIRITSU = 150000;
    const std::vector<T_RIREKI_REC> fiveRows = FiveRows();
    const std::vector<T_RIREKI_REC> rangeDeleted(fiveRows.begin(), fiveRows.begin() + 1);

    struct Case {
        const char* button;
        AskAnswer answer;
        bool staysOpen;
        int result;
        std::vector<T_RIREKI_REC> after;
    } const cases[] = {
        {"RateChangeBtn", AskAnswer::Yes, false, QDialog::Accepted, rateChanged},
        {"RateChangeBtn", AskAnswer::No, false, QDialog::Rejected, FiveRows()},
        {"RateChangeBtn", AskAnswer::Cancel, true, -2, FiveRows()},
        {"RangeDeleteBtn", AskAnswer::Yes, false, QDialog::Accepted, rangeDeleted},
        {"RangeDeleteBtn", AskAnswer::No, false, QDialog::Rejected, FiveRows()},
        {"RangeDeleteBtn", AskAnswer::Cancel, true, -2, FiveRows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(static_cast<int>(c.answer)));
        auto wizard = openHistoryPage(FiveRows());
        const bool rate = std::string(c.button) == "RateChangeBtn";
        const int result = runTool<HistoryToolDialog>(*wizard, c.button, [&](HistoryToolDialog& dialog) {
            // Rate 15 % from line 2; or lines 2 to 5.
            typeInto(child<NumberEdit>(&dialog, rate ? "NumEdit1" : "NumEdit3"), rate ? "15" : "2");
            typeInto(child<NumberEdit>(&dialog, rate ? "NumEdit3" : "NumEdit1"), rate ? "2" : "5");
            m_asker->answer(c.answer);
            click(&dialog, "SpeedButton1");
            EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, rate ? rateQuestion : deleteQuestion);
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Information);
        EXPECT_EQ(m_asker->shown()[0].buttons, AskButtons::YesNoCancel);
        EXPECT_EQ(rows(*wizard), c.after);
        newAsker();
    }

    // Only one field typed: nothing to apply, no question.
    auto wizard = openHistoryPage(FiveRows());
    for (const char* button : {"RateChangeBtn", "RangeDeleteBtn"}) {
        runTool<HistoryToolDialog>(*wizard, button, [&](HistoryToolDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "9");
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
    }
    EXPECT_TRUE(m_asker->shown().empty());
}

// ---- Range delete -----------------------------------------------------------------------------

TEST_F(HistoryToolsTest, RangeDeleteIsEnabledOnlyForAnOrderedPairOfLines)
{
    auto wizard = openHistoryPage(FiveRows());
    struct Case {
        long double first, last;
        bool enabled;
    } const cases[] = {
        {4, 2, false},
        {0, 3, false},
        {3, 0, false},
        {0, 0, false},
        {2, 2, true},
        {2, 4, true},
        {1, 999, true},
    };
    runTool<RangeDeleteDialog>(*wizard, "RangeDeleteBtn", [&](RangeDeleteDialog& dialog) {
        for (const Case& c : cases) {
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(c.first);
            child<NumberEdit>(&dialog, "NumEdit1")->setValue(c.last);
            EXPECT_EQ(dialog.saveButton()->isEnabled(), c.enabled) << double(c.first) << "-" << double(c.last);
        }
        // The same through the keyboard: 4, then 2 keeps it disabled.
        child<NumberEdit>(&dialog, "NumEdit3")->setValue(0);
        child<NumberEdit>(&dialog, "NumEdit1")->setValue(0);
        typeInto(child<NumberEdit>(&dialog, "NumEdit3"), "4");
        typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "2");
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        // Enter moves on to the next field.
        child<NumberEdit>(&dialog, "NumEdit3")->setFocus();
        test::PressKey(Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget()->objectName(), QStringLiteral("NumEdit1"));
    });
    EXPECT_EQ(rows(*wizard), FiveRows());
}

TEST_F(HistoryToolsTest, RangeDeleteRemovesTheRowsAndShowsTheRestFromLineOne)
{
    const std::vector<T_RIREKI_REC> all = FiveRows();
    struct Case {
        const char* first;
        const char* last;
        std::vector<T_RIREKI_REC> after;
        const char* hensaiTotal;
    } const cases[] = {
        {"3", "999", {all[0], all[1]}, "20,000"}, // the last line is lowered to the last row
        {"2", "3", {all[0], all[3], all[4]}, "40,000"}, {"1", "1", {all[1], all[2], all[3], all[4]}, "80,000"},
        {"6", "9", all, "80,000"}, // beyond the last row: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        auto wizard = openHistoryPage(all);
        const int result = runTool<RangeDeleteDialog>(*wizard, "RangeDeleteBtn", [&](RangeDeleteDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.first);
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.last);
            click(&dialog, "SBSave");
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // The remaining rows keep their order and input numbers.
        EXPECT_EQ(rows(*wizard), c.after);
        for (std::size_t n = 1; n <= 5; ++n) {
            const QStringList expected = n <= c.after.size()
                ? QStringList {GridDateText(c.after[n - 1].DATE), GridAmountText(c.after[n - 1].KARIIRE),
                    GridAmountText(c.after[n - 1].HENSAI), QStringLiteral("18.000%")}
                : Texts({"", "", "", ""});
            EXPECT_EQ(line(*wizard, static_cast<int>(n)), expected) << n;
            EXPECT_EQ(wizard->historyGrid()->gridModel()->rowAt(static_cast<int>(n)),
                n <= c.after.size() ? std::optional<std::size_t>(n - 1) : std::nullopt);
        }
        EXPECT_EQ(total(*wizard, "HensaiTotal"), QString::fromUtf8(c.hensaiTotal));
        EXPECT_EQ(total(*wizard, "KariireTotal"), c.after[0].KARIIRE ? QStringLiteral("500,000") : QStringLiteral("0"));
    }
}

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
        auto wizard = std::make_unique<CaseWizard>(2, WizardMode::New, folder(), [](const std::exception&) {});
        ASSERT_TRUE(wizard->Open());
        for (const T_RIREKI_REC& row : c.history)
            wizard->historyList().add(row);
        runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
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
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        click(&dialog, "KyujituH1");
        EXPECT_TRUE(dialog.saveButton()->isEnabled());
    });
    runTool<RepaymentScheduleDialog>(*wizard, "GenerateBtn", [&](RepaymentScheduleDialog& dialog) {
        child<QDateEdit>(&dialog, "DateTimePicker1")->setDate(QDate(2008, 4, 25));
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "20000");
        EXPECT_TRUE(dialog.saveButton()->isEnabled());
        // Closing generates nothing and asks nothing.
        click(&dialog, "SpeedButton1");
        EXPECT_FALSE(dialog.isVisible());
    });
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
            ASSERT_TRUE(dialog.saveButton()->isEnabled());
            click(&dialog, "SBSave");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.saveButton()->isEnabled(), !c.disables);
        });
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Warning);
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
        EXPECT_EQ(line(*wizard, shown), Texts({"08/07/25", "0", "20,000", "29.200%"}));
        EXPECT_EQ(line(*wizard, shown + 1), Texts({"", "", "", ""}));
        EXPECT_EQ(total(*wizard, "HensaiTotal"), c.keep ? QStringLiteral("160,000") : QStringLiteral("80,000"));
        EXPECT_EQ(total(*wizard, "KariireTotal"), c.keep ? QStringLiteral("500,000") : QStringLiteral("0"));
    }
}

TEST_F(HistoryToolsTest, GenerationBeyondTheLargestHistoryIsRefusedBeforeAnythingChanges)
{
    // 32,765 rows kept and four generated: one more than a history holds.
    auto wizard = std::make_unique<CaseWizard>(3, WizardMode::New, folder(), [](const std::exception&) {});
    ASSERT_TRUE(wizard->Open());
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
            EXPECT_EQ(dialog.isVisible(), keep);
        });
        if (keep) {
            EXPECT_EQ(m_asker->texts(),
                std::vector<QString> {QStringLiteral("作成する返済データが多すぎます。（最大32768件）")});
            EXPECT_EQ(wizard->historyList().size(), 32765u);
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

// ---- Taking in a transaction history ----------------------------------------------------------

// Replaces the file dialogs and the preview's event loop for one test.
class ImportDialogsScript {
public:
    explicit ImportDialogsScript(std::function<int(HistoryImportDialog&)> preview, QString openPath = {},
        QString savePath = {}, bool sjis = false)
    {
        HistoryFileDialogs dialogs;
        dialogs.openHistory = [openPath](QWidget*) { return openPath; };
        dialogs.saveCsv = [savePath, sjis](QWidget*, bool& asSjis) {
            asSjis = sjis;
            return savePath;
        };
        dialogs.runPreview = [this, preview](HistoryImportDialog& dialog) {
            ++previews;
            return preview(dialog);
        };
        m_previous = SetHistoryFileDialogs(dialogs);
    }
    ~ImportDialogsScript() { SetHistoryFileDialogs(m_previous); }
    int previews = 0;

private:
    HistoryFileDialogs m_previous;
};

QStringList viewRow(const QWidget* dialog, const char* view, int row)
{
    const QAbstractItemModel* model = dialog->findChild<QTableView*>(QString::fromLatin1(view))->model();
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << test::CellText(model, row, column);
    return texts;
}

TEST_F(HistoryToolsTest, APastedSpreadsheetSelectionIsTheHistoryTypedIn)
{
    // 300 monthly lines as a spreadsheet copies them: a header, tab-separated cells in the forms
    // a lender's table uses, and two lines that cannot be read.
    QString pasted = QStringLiteral("取引日\t借入\t返済\t利率\r\n");
    std::vector<std::array<QString, 4>> typed;
    for (int i = 0; i < 300; ++i) {
        const YearMonthDay ymd = YmdFromDayNumber(AddMonths(DayNumberFromYmd(2000, 1, 10), i));
        const bool borrows = i % 12 == 0;
        const QString rate = i % 50 == 49 ? QStringLiteral("25") : QString();
        const QString date = i % 3 == 0 ? QStringLiteral("%1/%2/%3").arg(ymd.year).arg(ymd.month).arg(ymd.day)
            : i % 3 == 1                ? (ymd.year >= 2019 && !(ymd.year == 2019 && ymd.month < 5)
                                     ? QStringLiteral("令和%1年%2月%3日").arg(ymd.year - 2018)
                                     : QStringLiteral("平成%1年%2月%3日").arg(ymd.year - 1988))
                               .arg(ymd.month)
                               .arg(ymd.day)
                         : QStringLiteral("%1.%2.%3").arg(ymd.year).arg(ymd.month).arg(ymd.day);
        pasted += date + (borrows ? QStringLiteral("\t¥100,000\t\t") : QStringLiteral("\t\t5,000円\t")) + rate
            + QStringLiteral("\r\n");
        if (i == 100)
            pasted += QStringLiteral("2008/2/30\t\t5,000\t\r\n");
        typed.push_back({QStringLiteral("%1%2%3")
                             .arg(ymd.year % 100, 2, 10, QLatin1Char('0'))
                             .arg(ymd.month, 2, 10, QLatin1Char('0'))
                             .arg(ymd.day, 2, 10, QLatin1Char('0')),
            borrows ? QStringLiteral("100000") : QString(), borrows ? QString() : QStringLiteral("5000"), rate});
    }
    pasted += QStringLiteral("合計\t2,500,000\t1,375,000\t\r\n");

    auto wizard = openHistoryPage({});
    QApplication::clipboard()->setText(pasted);
    ImportDialogsScript script([&](HistoryImportDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QTableView*>(QStringLiteral("RowsView"))->model()->rowCount(), 300);
        EXPECT_EQ(viewRow(&dialog, "RowsView", 0), Texts({"2", "00/01/10", "100,000", "0", "29.200%"}));
        EXPECT_EQ(viewRow(&dialog, "RowsView", 49), Texts({"51", "04/02/10", "0", "5,000", "25.000%"}));
        EXPECT_EQ(viewRow(&dialog, "RowsView", 50), Texts({"52", "04/03/10", "0", "5,000", "25.000%"}));
        EXPECT_EQ(dialog.findChild<QTableView*>(QStringLiteral("RefusedView"))->model()->rowCount(), 2);
        EXPECT_EQ(viewRow(&dialog, "RefusedView", 0),
            Texts({"103", "存在しない日付です（2008/2/30）", "2008/2/30    5,000  "}));
        EXPECT_EQ(viewRow(&dialog, "RefusedView", 1)[1], QStringLiteral("日付が読めません（合計）"));
        // Nothing changes before the choice.
        EXPECT_TRUE(wizard->historyList().empty());
        return int(HistoryImportDialog::Append);
    });
    wizard->historyGrid()->setFocus();
    QTest::keyClick(wizard->historyGrid(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(script.previews, 1);
    ASSERT_EQ(wizard->historyList().size(), 300u);
    EXPECT_EQ(total(*wizard, "KariireTotal"), QStringLiteral("2,500,000"));
    EXPECT_EQ(total(*wizard, "HensaiTotal"), QStringLiteral("1,375,000"));
    EXPECT_EQ(line(*wizard, 300), Texts({"24/12/10", "0", "5,000", "25.000%"}));
    const std::vector<T_RIREKI_REC> pastedRows = rows(*wizard);
    wizard.reset();

    // The same history typed line by line into the grid of an empty case.
    auto typedWizard = openHistoryPage({});
    typedWizard->historyGrid()->selectCell(1, 1);
    for (const auto& cells : typed) {
        for (const QString& text : cells) {
            test::TypeText(text);
            test::PressKey(Qt::Key_Tab);
        }
    }
    EXPECT_EQ(rows(*typedWizard), pastedRows);
}

TEST_F(HistoryToolsTest, ImportAppendsOrReplacesOnlyAfterTheUsersChoice)
{
    const QString text = QStringLiteral("2009/1/10\t0\t30,000\n2009/2/10\t0\t30,000\t20\n");
    const std::vector<T_RIREKI_REC> appended {
        Row(2009, 1, 10, 0, 30000, 180000, 6), Row(2009, 2, 10, 0, 30000, 200000, 7)};
    const std::vector<T_RIREKI_REC> replaced {
        Row(2009, 1, 10, 0, 30000, 292000, 1), Row(2009, 2, 10, 0, 30000, 200000, 2)};
    struct Case {
        const char* name;
        int choice;
        std::vector<AskAnswer> answers;
        bool asked;
        std::vector<T_RIREKI_REC> added; // after the five rows
        bool replacing;
    } const cases[] = {
        {"cancel", HistoryImportDialog::Cancelled, {}, false, {}, false},
        {"append", HistoryImportDialog::Append, {}, false, appended, false},
        {"replace, not confirmed", HistoryImportDialog::Replace, {AskAnswer::Cancel}, true, {}, false},
        {"replace, confirmed", HistoryImportDialog::Replace, {AskAnswer::Yes}, true, replaced, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newAsker();
        for (AskAnswer answer : c.answers)
            m_asker->answer(answer);
        auto wizard = openHistoryPage(FiveRows());
        ImportDialogsScript script([&](HistoryImportDialog&) { return c.choice; });
        ImportHistoryText(wizard->historyTools(), text);
        EXPECT_EQ(script.previews, 1);
        std::vector<T_RIREKI_REC> expected = c.replacing ? std::vector<T_RIREKI_REC>() : FiveRows();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(rows(*wizard), expected);
        // The question before a replacement, then, as after a committed line, the year end next to
        // the leap year 2008 that the appended rows cross.
        std::vector<QString> messages;
        if (c.asked)
            messages.push_back(QStringLiteral(
                "入力済みの取引履歴（5件）を消去して、読み込んだ2件に置き換えます。\r\nよろしいですか？"));
        if (!c.added.empty() && !c.replacing)
            messages.push_back(QStringLiteral("閏年をまたぐ期間があります。\r\n【08/05/10～09/01/10】"));
        EXPECT_EQ(m_asker->texts(), messages);
    }
}

TEST_F(HistoryToolsTest, ImportRefusesDatesBeforeTheStartDateAndReadsShiftJisFiles)
{
    const QString path = m_dir.filePath(QStringLiteral("history.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        ToSjis(QStringLiteral("年月日,借入,返済\r\n平成19年12月10日,,\"1,000\"\r\n平成20年3月10日,,\"2,000円\"\r\n")));
    file.close();
    auto wizard = openHistoryPage({}, DayNumberFromYmd(2008, 1, 1));
    ImportDialogsScript script(
        [&](HistoryImportDialog& dialog) {
            EXPECT_EQ(viewRow(&dialog, "RowsView", 0), Texts({"3", "08/03/10", "0", "2,000", "29.200%"}));
            EXPECT_EQ(viewRow(&dialog, "RefusedView", 0)[1], QStringLiteral("計算開始日より前の日付です"));
            return int(HistoryImportDialog::Append);
        },
        path);
    ImportHistoryFromFile(wizard->historyTools());
    EXPECT_EQ(rows(*wizard), (std::vector<T_RIREKI_REC> {Row(2008, 3, 10, 0, 2000, 292000, 1)}));
}

TEST_F(HistoryToolsTest, ResultPagesSaveTheirTablesAsCsvInUtf8OrShiftJis)
{
    for (const bool sjis : {false, true}) {
        SCOPED_TRACE(sjis ? "Shift-JIS" : "UTF-8");
        auto wizard = openHistoryPage(FiveRows());
        const QString path = m_dir.filePath(sjis ? QStringLiteral("s.csv") : QStringLiteral("u.csv"));
        ImportDialogsScript script([](HistoryImportDialog&) { return 0; }, {}, path, sjis);
        child<QPushButton>(wizard.get(), "NextBtn")->click();
        child<QPushButton>(wizard.get(), "LenderCsvBtn")->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), !sjis);
        const QString text = sjis ? FromSjis(bytes) : QString::fromUtf8(bytes.mid(3));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 7); // header, five rows, and nothing after the last line end
        EXPECT_EQ(lines[0], QStringLiteral("取引日,借入額,返済額,日数,利率,利息,元金返済額,残元金,未払利息,"));
        const QTableView* grid = child<QTableView>(wizard.get(), "StringGrid1");
        QStringList cells;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QString cell = test::CellText(grid->model(), 0, column);
            cells << (cell.contains(QLatin1Char(',')) ? QLatin1Char('"') + cell + QLatin1Char('"') : cell);
        }
        EXPECT_EQ(lines[1], cells.join(QLatin1Char(',')));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("\"500,000\"")));
        EXPECT_EQ(lines[6], QString());
    }
}

} // namespace
} // namespace rivola
