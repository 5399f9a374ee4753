// The wizard opened alone, offscreen: saving the case, and printing the statement of its result.
#include "tests/recalcui/wizardtest.h"

#include "tests/db/dbtestsupport.h"
#include "tests/support/testserver.h"

#include "recalcui/historygrid.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace rivola {
namespace {

using namespace test::wizard;

// Makes the history table refuse every new row (a save then fails after the case row has been
// written in the same transaction), until the returned call lifts it.
std::function<void()> RefuseNewHistoryRows(bool onServer, const QString& location)
{
    if (onServer) {
        const QString refused = test::RunAsSuperuser(location,
            QStringLiteral(
                "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'refused'; END$$; "
                "CREATE TRIGGER refuse BEFORE INSERT ON \"SinseiT32\" FOR EACH ROW EXECUTE FUNCTION refuse()"));
        EXPECT_EQ(refused, QString());
        return [location] {
            EXPECT_EQ(
                test::RunAsSuperuser(location, QStringLiteral("DROP TRIGGER refuse ON \"SinseiT32\"")), QString());
        };
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((location + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'refused'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    return [db] {
        EXPECT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
}

TEST_P(StoreWizardTest, AFailedSaveKeepsTheStoredCaseAndTheWizardOpen)
{
    storedCase(4, 3);
    const std::optional<StoredCase> before = LoadCase(location(), 4);
    const std::function<void()> allowAgain = RefuseNewHistoryRows(onServer(), location());

    auto wizard = open(4, WizardMode::Change);
    child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("新しい名前"));
    for (int i = 0; i < 7; ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
    next(*wizard);
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
    std::optional<StoredCase> stored = LoadCase(location(), 4);
    EXPECT_EQ(stored->attributes, before->attributes);
    EXPECT_EQ(stored->history, before->history);

    allowAgain();
    next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    stored = LoadCase(location(), 4);
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "新しい名前");
    EXPECT_EQ(stored->history.size(), 3u);
}

// Runs a command of the second-process helper to its end: another PC working on the same folder.
void OtherPc(const QStringList& arguments)
{
    QProcess helper;
    helper.start(test::DbHelperPath(), arguments);
    ASSERT_TRUE(helper.waitForFinished(30000));
    ASSERT_EQ(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
}

// 完了 on a case another PC changed since the wizard opened it asks before anything is stored:
// 上書き replaces it, 別の事例として保存 keeps it and stores this one under a new number, キャンセル
// keeps the wizard with everything typed.
TEST_P(StoreWizardTest, ACaseChangedByAnotherPcIsNotReplacedUnasked)
{
    const struct {
        const char* name;
        AskAnswer answer;
        bool closes;
    } answers[] = {
        {"cancel", AskAnswer::Cancel, false},
        {"save as a new case", AskAnswer::No, true},
        {"overwrite", AskAnswer::Yes, true},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        for (const CaseListEntry& entry : ListCases(location()))
            DeleteCase(location(), entry.SEQ);
        storedCase(4, 3);
        auto wizard = open(4, WizardMode::Change);
        child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("この画面の変更"));
        for (int i = 0; i < 7; ++i)
            next(*wizard);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
        // Meanwhile another PC stores its own version of case 4.
        OtherPc({QStringLiteral("save-version"), location(), QStringLiteral("4"), QStringLiteral("9")});
        const std::optional<StoredCase> theirs = LoadCase(location(), 4);

        const std::size_t shownBefore = m_asker.shown().size();
        m_asker.answer(a.answer);
        next(*wizard);
        ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
        EXPECT_EQ(
            m_asker.shown().back().text, QStringLiteral("この事例は他のパソコンで変更されています。上書きしますか？"));
        EXPECT_EQ(m_asker.shown().back().buttons, AskButtons::OverwriteSaveAsNewCancel);
        EXPECT_EQ(wizard->isVisible(), !a.closes);
        const std::optional<StoredCase> four = LoadCase(location(), 4);
        ASSERT_TRUE(four.has_value());
        if (a.answer == AskAnswer::Yes) {
            EXPECT_EQ(four->attributes.GYOSYA_NAME, "この画面の変更");
            continue;
        }
        EXPECT_EQ(four->attributes, theirs->attributes) << "the other PC's case stays";
        EXPECT_EQ(four->history, theirs->history);
        if (a.answer == AskAnswer::No) {
            EXPECT_TRUE(wizard->savedAsNewCase());
            EXPECT_EQ(wizard->seq(), 5);
            const std::optional<StoredCase> mine = LoadCase(location(), 5);
            ASSERT_TRUE(mine.has_value());
            EXPECT_EQ(mine->attributes.GYOSYA_NAME, "この画面の変更");
            EXPECT_EQ(mine->history.size(), 3u);
        } else {
            EXPECT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
            EXPECT_EQ(child<QLineEdit>(wizard.get(), "LabeledEdit1")->text(), QStringLiteral("この画面の変更"));
            EXPECT_EQ(ListCases(location()).size(), 1u);
        }
    }
}

// 完了 on a case another PC deleted meanwhile asks before storing it again, and then stores it as a
// new case; it is never re-created under its old number unasked.
TEST_P(StoreWizardTest, ACaseDeletedByAnotherPcIsStoredAgainOnlyWhenTheUserSaysSo)
{
    storedCase(5, 2);
    storedCase(8, 1);
    auto wizard = open(5, WizardMode::Change);
    OtherPc({QStringLiteral("delete"), location(), QStringLiteral("5")});
    for (int i = 0; i < 7; ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
    const QString question = QStringLiteral("この事例は他のパソコンで削除されています。新しい事例として保存しますか？");
    m_asker.answer(AskAnswer::No);
    next(*wizard);
    EXPECT_EQ(m_asker.shown().back().text, question);
    EXPECT_EQ(m_asker.shown().back().buttons, AskButtons::YesNo);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(LoadCase(location(), 5).has_value());

    m_asker.answer(AskAnswer::Yes);
    next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(LoadCase(location(), 5).has_value()) << "not re-created under its old number";
    EXPECT_TRUE(wizard->storedCaseGone());
    EXPECT_EQ(wizard->seq(), 9);
    const std::optional<StoredCase> stored = LoadCase(location(), 9);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "テスト金融");
    EXPECT_EQ(stored->history.size(), 2u);

    // Missing when opened: an empty new case, stored under the next free number.
    auto missing = open(6, WizardMode::Change);
    EXPECT_TRUE(child<QRadioButton>(missing.get(), "RadioButton6")->isChecked());
    for (const char* name : {"RadioButton3", "RadioButton4", "RadioButton5"})
        EXPECT_FALSE(child<QRadioButton>(missing.get(), name)->isEnabled()) << name;
}

TEST_P(StoreWizardTest, ANewCaseWithTheChangeChoiceIsSavedAsNewAndTheInputOrderIsKept)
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
    for (int i = 0; i < 4; ++i)
        next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    // The list's suggestion (7) does not count: a new case takes the next free number at the save.
    EXPECT_EQ(wizard->seq(), 0);
    const std::optional<StoredCase> stored = LoadCase(location(), 0);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.CHECKBOX, 1);
    ASSERT_EQ(stored->history.size(), 2u);
    EXPECT_EQ(stored->history[0].HENSAI, 1000);
    EXPECT_EQ(stored->history[1].KARIIRE, 50000);
}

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

// A case without history rows has no statement to print: both buttons are disabled; they follow
// the rows at each recalculation.
TEST_F(StandaloneWizardTest, TheStatementButtonsAreDisabledWithoutHistoryRows)
{
    for (const int rows : {0, 2}) {
        SCOPED_TRACE(rows);
        storedCase(4, rows);
        auto wizard = open(4, WizardMode::Reference);
        next(*wizard);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
        EXPECT_EQ(child<QPushButton>(wizard.get(), "PreviewBtn")->isEnabled(), rows > 0);
        EXPECT_EQ(child<QPushButton>(wizard.get(), "PrintBtn")->isEnabled(), rows > 0);
    }
}

TEST_P(StoreWizardTest, TheStatutoryOverpaymentRateChoiceIsShownChangedAndSaved)
{
    CaseAttributes attributes = storedCase(9, 3);
    attributes.KABARAI_HOUTEI = 1;
    SaveCase(location(), attributes, LoadCase(location(), 9)->history);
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

    for (int i = 0; i < 5; ++i)
        next(*wizard);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(LoadCase(location(), 9)->attributes.KABARAI_HOUTEI, 1);
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace rivola
