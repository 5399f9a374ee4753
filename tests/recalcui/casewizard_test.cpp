// The wizard driven from the real case list, offscreen, against a database folder of its own.
#include "recalcui/casewizard.h"

#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "input/dateinput.h"
#include "input/numberedit.h"
#include "platform/os/settings.h"
#include "recalc/calculatehistory.h"
#include "recalc/daynumber.h"
#include "recalcui/historygrid.h"
#include "shell/caselistwindow.h"
#include "shell/databasecasestore.h"
#include "tests/db/dbtestsupport.h"
#include "tests/recalcui/wizardsupport.h"
#include "tests/support/scriptedasker.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace rivola {
namespace {

using test::Row;

// The date-input windows answer with a scripted "yyyymmdd" ("" = cancelled).
class ScriptedDateInput final : public DateInputWindows {
public:
    QString answer;
    QString showCalendar(int, int, const QString&) override { return answer; }
    QString showCalendar2(int, int, const QString&) override { return answer; }
    QString showDyginpEx(int, int, const QString&) override { return answer; }
    QString showDysinp(int, int, const QString&) override { return answer; }
    QString showMonCalendar(int, int) override { return answer; }
};

template <typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString pageName(const CaseWizard& wizard)
{
    return wizard.currentPage()->objectName();
}

void click(const QWidget* parent, const char* name)
{
    // Near the left edge: a check box or radio button takes clicks on its box and text only.
    if (auto* button = child<QAbstractButton>(parent, name))
        QTest::mouseClick(
            button, Qt::LeftButton, Qt::NoModifier, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

void next(CaseWizard& wizard)
{
    click(&wizard, "NextBtn");
}

// Types the four cells of each row into the grid, each followed by Tab (an empty text skips the cell).
void typeRows(std::initializer_list<std::array<const char*, 4>> rows)
{
    for (const auto& row : rows) {
        for (const char* text : row) {
            test::TypeText(QString::fromLatin1(text));
            test::PressKey(Qt::Key_Tab);
        }
    }
}

// Every cell of the view's table against the same walk run here on the same history.
void expectTableAsCalculated(
    const QTableView* view, ResultKind kind, const std::vector<T_RIREKI_REC>& history, const CaseAttributes& conditions)
{
    RirekiList list;
    for (const T_RIREKI_REC& row : history)
        list.add(row);
    ResultTable expected(kind);
    CalculateHistory(expected, list, conditions, false, {});
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), expected.lineCount());
    ASSERT_EQ(model->columnCount(), expected.columnCount());
    // The column widths in pixels; the lender's empty tenth column is 1 pixel wide.
    static constexpr int recalcWidths[] = {85, 80, 70, 34, 54, 70, 80, 80, 70, 70, 70};
    static constexpr int lenderWidths[] = {85, 80, 70, 34, 54, 70, 80, 80, 70, 1};
    for (int column = 0; column < expected.columnCount(); ++column) {
        EXPECT_EQ(
            model->headerData(column, Qt::Horizontal).toString(), QString::fromStdString(expected.header(column)));
        EXPECT_EQ(view->columnWidth(column), (kind == ResultKind::Recalc ? recalcWidths : lenderWidths)[column])
            << column;
    }
    for (int line = 0; line < expected.lineCount(); ++line)
        for (int column = 0; column < expected.columnCount(); ++column)
            EXPECT_EQ(test::CellText(model, line, column), QString::fromStdString(expected.cell(line, column)))
                << "line " << line << " column " << column;
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        EnsureTables(folder());
        SetDatabaseFolder(folder());
        m_previousDates = SetDateInput(&m_dates);
    }
    void TearDown() override { SetDateInput(m_previousDates); }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Runs steps inside the wizard that the button of the case list opens modally; a wizard still
    // open afterwards is cancelled so the test goes on.
    void drive(CaseListWindow& list, const char* button, const std::function<void(CaseWizard&)>& steps)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<CaseWizard*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            ran = true;
            wizard->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(wizard));
            steps(*wizard);
            if (wizard->isVisible())
                wizard->reject();
        });
        // A click without mouse events: a mouse press would make the list the active window again
        // behind the modal wizard.
        if (auto* pressed = child<QPushButton>(&list, button))
            pressed->click();
        EXPECT_TRUE(ran) << button << " opened no wizard";
    }

    void selectLine(CaseListWindow& list, int row)
    {
        list.listView()->clearSelection();
        list.listView()->selectRow(row);
    }

    CaseAttributes storedCase(int seq, int rows)
    {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = "テスト金融";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 18;
        std::vector<T_RIREKI_REC> history;
        for (int i = 0; i < rows; ++i)
            history.push_back(Row(2006, 3 + i, 10, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000, 180000, i));
        SaveCase(folder(), attributes, history);
        return attributes;
    }

    std::function<void(const std::exception&)> recordErrors()
    {
        return [this](const std::exception& error) { m_errors.push_back(QString::fromUtf8(error.what())); };
    }

    QTemporaryDir m_dir;
    test::ScriptedAsker m_asker;
    ScriptedDateInput m_dates;
    DateInputWindows* m_previousDates = nullptr;
    std::vector<QString> m_errors;
};

TEST_F(WizardTest, ACaseTypedInIsCalculatedSavedListedChangedAndDeleted)
{
    DatabaseCaseStore store;
    // The list is not shown: the offscreen platform would keep it the active window behind the
    // modal wizard, and key presses reach only the active window's focus.
    CaseListWindow list(store, recordErrors());
    EXPECT_TRUE(child<QPushButton>(&list, "AddBtn1")->isEnabled());

    // The calculation example: a 300,000 borrowing at 29.2 %, three repayments, method 0, no
    // interest on the day of the borrowing.
    const std::vector<T_RIREKI_REC> typed {Row(2007, 4, 1, 300000, 0, 292000, 0), Row(2007, 5, 1, 0, 20000, 292000, 1),
        Row(2007, 6, 1, 0, 3000, 292000, 2), Row(2007, 7, 1, 0, 10000, 292000, 3)};
    drive(list, "AddBtn1", [&](CaseWizard& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("引直計算の入力ウイザード"));
        EXPECT_EQ(pageName(wizard), QStringLiteral("TabSheet1"));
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
        test::TypeText(QStringLiteral("29.2"));
        click(&wizard, "CheckBox2");
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet4"));
        EXPECT_FALSE(wizard.enterGoesToWindow());
        typeRows({{"070401", "300000", "", ""}, {"070501", "", "20000", ""}, {"070601", "", "3000", ""},
            {"070701", "", "10000", ""}});
        ASSERT_EQ(wizard.historyList().size(), 4u);
        EXPECT_EQ(child<NumberEdit>(&wizard, "KariireTotal")->Text(), QStringLiteral("300,000"));
        EXPECT_EQ(child<NumberEdit>(&wizard, "HensaiTotal")->Text(), QStringLiteral("33,000"));
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet5"));
        const CaseAttributes conditions = wizard.attributes();
        EXPECT_EQ(conditions.SYONITI_UMU, false);
        auto* lender = child<QTableView>(&wizard, "StringGrid1");
        expectTableAsCalculated(lender, ResultKind::Lender, typed, conditions);
        EXPECT_EQ(test::CellText(lender->model(), 1, 4), QStringLiteral("29.200"));
        EXPECT_EQ(test::CellText(lender->model(), 1, 5), QStringLiteral("7,200"));
        next(wizard);

        ASSERT_EQ(pageName(wizard), QStringLiteral("TabSheet6"));
        EXPECT_EQ(child<QPushButton>(&wizard, "NextBtn")->text(), QStringLiteral("完了"));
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
        EXPECT_EQ(child<QPushButton>(&wizard, "NextBtn")->text(), QStringLiteral("次へ(&N) >"));
        next(wizard);
        EXPECT_EQ(test::CellText(recalc->model(), 3, 7), QStringLiteral("279,994"));
        next(wizard);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    ASSERT_EQ(list.listView()->rowCount(), 1);
    EXPECT_EQ(list.listView()->item(0, 0)->text(), QStringLiteral("サンプル信販"));
    EXPECT_EQ(list.listView()->item(0, 1)->text(), QStringLiteral("山田太郎"));
    EXPECT_EQ(list.listView()->item(0, 2)->text(), QStringLiteral("4"));
    std::optional<StoredCase> saved = LoadCase(folder(), 0);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->attributes.RIRITSU, 29.2);
    EXPECT_FALSE(saved->attributes.SYONITI_UMU);
    EXPECT_EQ(saved->history, typed);

    // Changed: the stored case comes back into the inputs and the grid; a row is added.
    selectLine(list, 0);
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
        child<QLineEdit>(&wizard, "LabeledEdit2")->setText(QString());
        next(wizard);
        next(wizard);
        next(wizard);
    });
    EXPECT_EQ(list.listView()->item(0, 1)->text(), QStringLiteral("未入力"));
    EXPECT_EQ(list.listView()->item(0, 2)->text(), QStringLiteral("5"));
    saved = LoadCase(folder(), 0);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->history.size(), 5u);
    EXPECT_EQ(saved->history[4], Row(2007, 8, 1, 0, 5000, 292000, 4));

    // Referred to: straight to the lender's table; "完了" writes nothing.
    selectLine(list, 0);
    drive(list, "RefBtn1", [&](CaseWizard& wizard) {
        EXPECT_EQ(pageName(wizard), QStringLiteral("TabSheet5"));
        EXPECT_FALSE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        EXPECT_EQ(test::CellText(child<QTableView>(&wizard, "StringGrid1")->model(), 4, 2), QStringLiteral("5,000"));
        CaseAttributes behind = saved->attributes;
        behind.GYOSYA_NAME = "他のPCで変更";
        SaveCase(folder(), behind, saved->history);
        next(wizard);
        EXPECT_TRUE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        click(&wizard, "PriorBtn");
        EXPECT_FALSE(child<QPushButton>(&wizard, "PriorBtn")->isEnabled());
        next(wizard);
        next(wizard);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    });
    EXPECT_EQ(LoadCase(folder(), 0)->attributes.GYOSYA_NAME, "他のPCで変更");
    EXPECT_EQ(list.listView()->item(0, 0)->text(), QStringLiteral("サンプル信販"));

    // Deleted from the start page.
    selectLine(list, 0);
    m_asker.answer(AskAnswer::Yes);
    drive(list, "UpBtn1", [&](CaseWizard& wizard) {
        click(&wizard, "RadioButton5");
        next(wizard);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_TRUE(wizard.caseDeleted());
    });
    EXPECT_EQ(m_asker.texts().back(), QStringLiteral("データを削除しますか？"));
    EXPECT_EQ(list.listView()->rowCount(), 0);
    EXPECT_FALSE(LoadCase(folder(), 0).has_value());
    EXPECT_TRUE(ListCases(folder()).empty());
    EXPECT_TRUE(m_errors.empty());
}

class StandaloneWizardTest : public WizardTest {
protected:
    std::unique_ptr<CaseWizard> open(int seq, WizardMode mode)
    {
        auto wizard = std::make_unique<CaseWizard>(seq, mode, folder(), recordErrors());
        EXPECT_TRUE(wizard->Open());
        test::ShowActive(wizard.get());
        return wizard;
    }
};

TEST_F(StandaloneWizardTest, TheStartDateIsAskedClearedAndCheckedAgainstTheHistory)
{
    storedCase(1, 3); // first row 2006-03-10
    auto wizard = open(1, WizardMode::Change);
    next(*wizard);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet7"));
    auto* field = child<QLineEdit>(wizard.get(), "Edit2");

    m_dates.answer = QString(); // cancelled: nothing changes
    click(wizard.get(), "SpeedButton2");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(wizard->attributes().START_DAY, 0);

    m_dates.answer = QStringLiteral("20060310"); // the first row's date: no question
    click(wizard.get(), "SpeedButton2");
    EXPECT_EQ(field->text(), QStringLiteral("平成18年03月10日"));
    EXPECT_EQ(child<QLabel>(wizard.get(), "Edit2Beside")->text(), QStringLiteral("（2006年03月10日）"));
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet8"));
    EXPECT_TRUE(m_asker.shown().empty());
    click(wizard.get(), "PriorBtn");

    m_dates.answer = QStringLiteral("20060401"); // later than the first row, through the field itself
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(wizard->attributes().START_DAY, DayNumberFromYmd(2006, 4, 1));
    m_asker.answer(AskAnswer::Cancel);
    next(*wizard);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text,
        QStringLiteral("【１件目返済日(2006年3月10日)】よりも後の[計算開始年月日]は処理できません。\r\n"
                       "入力済の[返済履歴データ]を消去しますか？"));
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet7"));
    EXPECT_EQ(wizard->historyList().size(), 3u);
    m_asker.answer(AskAnswer::Yes);
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet8"));
    EXPECT_TRUE(wizard->historyList().empty());

    // An opening balance typed, then the start date cleared: straight to the conditions, the
    // balance kept for the save.
    test::TypeText(QStringLiteral("500000"));
    click(wizard.get(), "PriorBtn");
    click(wizard.get(), "SpeedButton18");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(child<QLabel>(wizard.get(), "Edit2Beside")->text(), QString());
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    EXPECT_EQ(wizard->attributes().START_DAY, 0);
    EXPECT_EQ(wizard->attributes().START_KARI, 500000);
}

TEST_F(StandaloneWizardTest, AMissingRateOrHistoryKeepsTheUserOnThePage)
{
    auto wizard = open(3, WizardMode::New);
    next(*wizard);
    next(*wizard);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    EXPECT_EQ(wizard->focusWidget()->objectName(), QStringLiteral("NumEdit10"));
    test::TypeText(QStringLiteral("18"));
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
    // A line typed but never committed is not part of the history.
    test::TypeText(QStringLiteral("060310"));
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

TEST_F(StandaloneWizardTest, ResultDatesFollowTheWesternDatesSetting)
{
    storedCase(8, 2);
    struct Case {
        const char* seireki;
        const char* firstDate;
    } const cases[] = {{"YES", "06/03/10"}, {"NO", "平18/03/10"}, {"", "06/03/10"}}; // any text but "NO" is yes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seireki);
        Settings(AppKey()).writeText(
            QStringLiteral("SETTING"), QStringLiteral("SEIREKI"), QString::fromLatin1(c.seireki));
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
    for (int steps = 0; steps <= 6; ++steps) {
        SCOPED_TRACE(steps);
        auto wizard = open(2, WizardMode::Change);
        child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("変更中"));
        wizard->historyList().remove(0);
        for (int i = 0; i < steps; ++i)
            next(*wizard);
        click(wizard.get(), "CancelBtn");
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        const std::optional<StoredCase> after = LoadCase(folder(), 2);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->attributes, before->attributes);
        EXPECT_EQ(after->history, before->history);
    }
}

TEST_F(StandaloneWizardTest, EscapeOnAnyPageKeepsTheWizardOpenWithEverythingTyped)
{
    storedCase(5, 3);
    auto wizard = open(5, WizardMode::Change);
    int finished = 0;
    QObject::connect(wizard.get(), &QDialog::finished, [&finished] { ++finished; });
    // The seven pages of a case without a start date, the last one included.
    for (int page = 0; page < 7; ++page) {
        const QString shown = pageName(*wizard);
        SCOPED_TRACE(shown.toStdString());
        if (shown == QStringLiteral("TabSheet4")) {
            // In an open cell editor of the grid, and on the grid itself.
            wizard->historyGrid()->selectCell(1, 4);
            test::TypeText(QStringLiteral("07"));
            test::PressKey(Qt::Key_Escape);
            EXPECT_TRUE(wizard->isVisible());
        }
        test::PressKey(Qt::Key_Escape);
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(pageName(*wizard), shown);
        EXPECT_EQ(wizard->historyList().size(), 3u);
        EXPECT_EQ(wizard->attributes().GYOSYA_NAME, "テスト金融");
        if (page < 6)
            next(*wizard);
    }
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    EXPECT_TRUE(m_asker.shown().empty());
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(StandaloneWizardTest, AFailedSaveKeepsTheStoredCaseAndTheWizardOpen)
{
    storedCase(4, 3);
    const std::optional<StoredCase> before = LoadCase(folder(), 4);
    // The history table refuses every new row, after the case row has been written in the same save.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder() + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
    auto exec = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    exec("CREATE TRIGGER refuse BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'refused'); END");

    auto wizard = open(4, WizardMode::Change);
    child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("新しい名前"));
    for (int i = 0; i < 6; ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    next(*wizard);
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    std::optional<StoredCase> stored = LoadCase(folder(), 4);
    EXPECT_EQ(stored->attributes, before->attributes);
    EXPECT_EQ(stored->history, before->history);

    exec("DROP TRIGGER refuse");
    sqlite3_close(db);
    next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    stored = LoadCase(folder(), 4);
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "新しい名前");
    EXPECT_EQ(stored->history.size(), 3u);
}

TEST_F(StandaloneWizardTest, ACaseDeletedElsewhereIsSavedAgain)
{
    storedCase(5, 2);
    auto wizard = open(5, WizardMode::Change);
    DeleteCase(folder(), 5);
    for (int i = 0; i < 7; ++i)
        next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    const std::optional<StoredCase> stored = LoadCase(folder(), 5);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "テスト金融");
    EXPECT_EQ(stored->history.size(), 2u);

    // Missing when opened: an empty new case under the same number.
    auto missing = open(6, WizardMode::Change);
    EXPECT_TRUE(child<QRadioButton>(missing.get(), "RadioButton6")->isChecked());
    for (const char* name : {"RadioButton3", "RadioButton4", "RadioButton5"})
        EXPECT_FALSE(child<QRadioButton>(missing.get(), name)->isEnabled()) << name;
}

TEST_F(StandaloneWizardTest, ANewCaseWithTheChangeChoiceIsSavedAsNewAndTheInputOrderIsKept)
{
    auto wizard = open(7, WizardMode::New);
    click(wizard.get(), "RadioButton4");
    next(*wizard);
    next(*wizard);
    next(*wizard);
    test::TypeText(QStringLiteral("18"));
    next(*wizard);
    // A repayment typed before a borrowing of the same day.
    typeRows({{"060310", "", "1000", ""}, {"060310", "50000", "", ""}});
    EXPECT_EQ(wizard->historyGrid()->gridModel()->cell(1, 2), QStringLiteral("50,000"));
    click(wizard.get(), "CheckBox1"); // same-day rows in input order
    EXPECT_EQ(wizard->historyGrid()->gridModel()->cell(1, 3), QStringLiteral("1,000"));
    for (int i = 0; i < 3; ++i)
        next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    const std::optional<StoredCase> stored = LoadCase(folder(), 7);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.CHECKBOX, 1);
    ASSERT_EQ(stored->history.size(), 2u);
    EXPECT_EQ(stored->history[0].HENSAI, 1000);
    EXPECT_EQ(stored->history[1].KARIIRE, 50000);
}

} // namespace
} // namespace rivola

namespace rivola {
namespace {

// Prints to a PDF file instead of a printer; the preview is closed at once.
class PdfPrintUi final : public StatementPrintUi {
public:
    explicit PdfPrintUi(QString path)
        : m_path(std::move(path))
    {
    }
    bool printerAvailable() override { return true; }
    bool askPrintDialog(QPrinter& printer, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        return true;
    }
    int runPreview(PrintPreviewDialog&) override
    {
        ++previews;
        return QDialog::Rejected;
    }
    int previews = 0;

private:
    QString m_path;
};

TEST_F(StandaloneWizardTest, TheStatementButtonsPrintTheRecalculationAsShown)
{
    storedCase(4, 3);
    auto wizard = open(4, WizardMode::Reference);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    const QString pdf = m_dir.filePath(QStringLiteral("statement.pdf"));
    PdfPrintUi ui(pdf);
    wizard->setStatementPrintUi(&ui);

    click(wizard.get(), "PreviewBtn");
    EXPECT_EQ(ui.previews, 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    click(wizard.get(), "PrintBtn");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("山田太郎"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("テスト金融"))) << printed.toStdString();
    // Every cell of the last line of the recalculation page is on the paper.
    const QAbstractItemModel* shown = child<QTableView>(wizard.get(), "StringGrid3")->model();
    for (int column = 0; column < 11; ++column) {
        const QString cell = test::CellText(shown, 2, column);
        if (!cell.isEmpty()) {
            EXPECT_TRUE(printed.contains(cell)) << column << " " << cell.toStdString();
        }
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(StandaloneWizardTest, TheStatutoryOverpaymentRateChoiceIsShownChangedAndSaved)
{
    CaseAttributes attributes = storedCase(9, 3);
    attributes.KABARAI_HOUTEI = 1;
    SaveCase(folder(), attributes, LoadCase(folder(), 9)->history);
    auto wizard = open(9, WizardMode::Change);
    for (int i = 0; i < 4 && pageName(*wizard) != QStringLiteral("TabSheet3"); ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    auto* statutory = child<QRadioButton>(wizard.get(), "KabaraiHoutei");
    auto* fixed = child<QRadioButton>(wizard.get(), "KabaraiFixed");
    auto* rate = child<QWidget>(wizard.get(), "NumEdit2");
    EXPECT_TRUE(statutory->isChecked());
    EXPECT_FALSE(rate->isEnabled());

    fixed->click();
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_EQ(wizard->attributes().KABARAI_HOUTEI, 0);
    statutory->click();
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(wizard->attributes().KABARAI_HOUTEI, 1);

    for (int i = 0; i < 4; ++i)
        next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(LoadCase(folder(), 9)->attributes.KABARAI_HOUTEI, 1);
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace rivola
