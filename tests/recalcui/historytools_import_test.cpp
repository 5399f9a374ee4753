// Taking a transaction history into the wizard's history page, and saving its result pages, offscreen.
#include "tests/recalcui/historytoolstest.h"

#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "recalcui/historyimport.h"
#include "tests/support/testpaths.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace rivola {
namespace {

using namespace test::historytools;
using test::Row;

// ---- Taking in a transaction history ----------------------------------------------------------

// Replaces the file dialogs and the preview's event loop for one test.
class ImportDialogsScript {
public:
    // Installs the scripted dialogs with SetHistoryFileDialogs and keeps the set it replaces. The
    // open dialog answers openPath. The save dialog answers savePath and sets asSjis to sjis. The
    // preview hands the dialog to the preview callback, whose int result stands as the dialog's
    // outcome.
    explicit ImportDialogsScript(std::function<int(HistoryImportDialog&)> preview, QString openPath = {},
        QString savePath = {}, bool sjis = false)
    {
        HistoryFileDialogs dialogs;
        dialogs.openHistory = [openPath](QWidget*) { return openPath; };
        dialogs.saveCsv = [savePath, sjis](QWidget*, bool& asSjis) {
            asSjis = sjis;
            return savePath;
        };
        // The lambda captures this so that it can count previews, so the script must stay where it
        // was built for as long as its dialogs are installed.
        dialogs.runPreview = [this, preview](HistoryImportDialog& dialog) {
            ++previews;
            return preview(dialog);
        };
        // The previous set is what the destructor puts back, so a script built inside a loop
        // iteration is undone when that iteration ends.
        m_previous = SetHistoryFileDialogs(dialogs);
    }
    ~ImportDialogsScript() { SetHistoryFileDialogs(m_previous); }
    // The number of times the preview ran; the tests expect exactly one per import.
    int previews = 0;

private:
    // The dialogs that were installed before this script, restored by the destructor.
    HistoryFileDialogs m_previous;
};

// Finds the table view by object name among the dialog's children and returns the text of every
// column in one row. The findChild result is not checked, so the named view must exist.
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
    // For each month, the four cells as they would be typed into the grid: the date as yymmdd
    // digits, the borrowing or an empty cell, the repayment or an empty cell, and the rate.
    std::vector<std::array<QString, 4>> typed;
    for (int i = 0; i < 300; ++i) {
        const YearMonthDay ymd = YmdFromDayNumber(AddMonths(DayNumberFromYmd(2000, 1, 10), i));
        // Every 12th month borrows, which gives 25 borrowings (i = 0, 12, …, 288) of 100,000, or
        // 2,500,000. The other 275 months repay 5,000 each, or 1,375,000.
        const bool borrows = i % 12 == 0;
        // A rate of 25 appears at i = 49, 99, …, 299; every other line leaves the rate cell empty.
        const QString rate = i % 50 == 49 ? QStringLiteral("25") : QString();
        // The date forms rotate by i % 3: slashes, a Japanese era date, and dots. Era years count
        // from 2018 from May 2019 on, and from 1988 before that.
        const QString date = i % 3 == 0 ? QStringLiteral("%1/%2/%3").arg(ymd.year).arg(ymd.month).arg(ymd.day)
            : i % 3 == 1                ? (ymd.year >= 2019 && !(ymd.year == 2019 && ymd.month < 5)
                                     ? QStringLiteral("令和%1年%2月%3日").arg(ymd.year - 2018)
                                     : QStringLiteral("平成%1年%2月%3日").arg(ymd.year - 1988))
                               .arg(ymd.month)
                               .arg(ymd.day)
                         : QStringLiteral("%1.%2.%3").arg(ymd.year).arg(ymd.month).arg(ymd.day);
        // A borrowing line puts a yen-signed amount with thousands separators in the second cell,
        // and a repayment line puts an amount with a yen suffix in the third.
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
    // A totals line whose first cell is not a date. It is the second refused row, and its sums
    // match the totals the wizard shows after the append.
    pasted += QStringLiteral("合計\t2,500,000\t1,375,000\t\r\n");

    auto wizard = openHistoryPage({});
    // Ctrl+V on the grid, below, takes this clipboard text into the preview.
    QApplication::clipboard()->setText(pasted);
    ImportDialogsScript script([&](HistoryImportDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QTableView*>(QStringLiteral("RowsView"))->model()->rowCount(), 300);
        // The columns are source line, date, borrowing, repayment and rate. The first line has no
        // rate and shows 29.200%. Rows 49 and 50 show that a given rate of 25 carries over to the
        // following empty rate cells.
        EXPECT_EQ(viewRow(&dialog, "RowsView", 0), Texts({"2", "00/01/10", "100,000", "0", "29.200%"}));
        EXPECT_EQ(viewRow(&dialog, "RowsView", 49), Texts({"51", "04/02/10", "0", "5,000", "25.000%"}));
        EXPECT_EQ(viewRow(&dialog, "RowsView", 50), Texts({"52", "04/03/10", "0", "5,000", "25.000%"}));
        EXPECT_EQ(dialog.findChild<QTableView*>(QStringLiteral("RefusedView"))->model()->rowCount(), 2);
        // The refused row shows the source line number, the reason, and the line itself, with each
        // tab shown as two spaces.
        EXPECT_EQ(viewRow(&dialog, "RefusedView", 0),
            Texts({"103", "存在しない日付です（2008/2/30）", "2008/2/30    5,000  "}));
        EXPECT_EQ(viewRow(&dialog, "RefusedView", 1)[1], QStringLiteral("日付が読めません（合計）"));
        // Nothing changes before the choice.
        EXPECT_TRUE(wizard->historyList().empty());
        return int(HistoryImportDialog::Append);
    });
    // The grid needs the focus so that the key click reaches it.
    wizard->historyGrid()->setFocus();
    QTest::keyClick(wizard->historyGrid(), Qt::Key_V, Qt::ControlModifier);
    // ASSERT stops the test here, so the later checks never run against a history that was never
    // imported.
    ASSERT_EQ(script.previews, 1);
    ASSERT_EQ(wizard->historyList().size(), 300u);
    EXPECT_EQ(total(*wizard, "KariireTotal"), QStringLiteral("2,500,000"));
    EXPECT_EQ(total(*wizard, "HensaiTotal"), QStringLiteral("1,375,000"));
    EXPECT_EQ(line(*wizard, 300), Texts({"24/12/10", "0", "5,000", "25.000%"}));
    // The pasted rows are kept for comparison, and this wizard is closed before the typed one
    // opens.
    const std::vector<T_RIREKI_REC> pastedRows = rows(*wizard);
    wizard.reset();

    // The same history typed line by line into the grid of an empty case.
    auto typedWizard = openHistoryPage({});
    // Typing starts in the first line's date cell. The Tab after each cell moves on, so 300 lines
    // of four cells are typed.
    typedWizard->historyGrid()->selectCell(1, 1);
    for (const auto& cells : typed) {
        for (const QString& text : cells) {
            test::TypeText(text);
            test::PressKey(Qt::Key_Tab);
        }
    }
    // Pasting and typing must give identical records, including their input numbers and
    // carried-over rates.
    EXPECT_EQ(rows(*typedWizard), pastedRows);
}

// A comma-separated line whose repayment was split at its thousands separator is shown as refused,
// and nothing of it can be taken in.
TEST_F(HistoryToolsTest, ImportShowsALineSplitAtItsThousandsSeparatorAsRefused)
{
    auto wizard = openHistoryPage({});
    ImportDialogsScript script([&](HistoryImportDialog& dialog) {
        // The only line is refused, so the preview has no rows to offer.
        EXPECT_EQ(dialog.findChild<QTableView*>(QStringLiteral("RowsView"))->model()->rowCount(), 0);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("RefusedLabel"))->text(),
            QStringLiteral("読めない行：1件（取り込まれません）"));
        EXPECT_EQ(viewRow(&dialog, "RefusedView", 0),
            Texts({"1", "金額の桁区切りか項目の区切りか分かりません（12,000）", "2006/03/10,,12,000"}));
        // With no readable rows, appending is not offered.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("AppendBtn"))->isEnabled());
        return int(HistoryImportDialog::Cancelled);
    });
    // Feeds the text directly, without the clipboard or the key press.
    ImportHistoryText(wizard->historyTools(), QStringLiteral("2006/03/10,,12,000"));
    EXPECT_EQ(script.previews, 1);
    EXPECT_TRUE(wizard->historyList().empty());
}

TEST_F(HistoryToolsTest, ImportAppendsOrReplacesOnlyAfterTheUsersChoice)
{
    // Two tab-separated lines: the first gives no rate, the second gives 20.
    const QString text = QStringLiteral("2009/1/10\t0\t30,000\n2009/2/10\t0\t30,000\t20\n");
    // Appended rows continue the numbering after the five rows, as 6 and 7, and the row without a
    // rate takes 180000, the rate at the end of the five rows. Replacing numbers them from 1 and
    // gives the empty rate 292000.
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
        // A fresh asker for each case, so that its messages hold only this case. The answers are
        // queued before anything can ask.
        newAsker();
        for (AskAnswer answer : c.answers)
            m_asker->answer(answer);
        auto wizard = openHistoryPage(FiveRows());
        ImportDialogsScript script([&](HistoryImportDialog&) { return c.choice; });
        ImportHistoryText(wizard->historyTools(), text);
        EXPECT_EQ(script.previews, 1);
        // Replacing drops the five rows; every other choice keeps them ahead of what is added.
        std::vector<T_RIREKI_REC> expected = c.replacing ? std::vector<T_RIREKI_REC>() : FiveRows();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(rows(*wizard), expected);
        // The question before a replacement, then, as after a committed line, the year end next to
        // the leap year 2008 that the appended rows cross.
        std::vector<QString> messages;
        if (c.asked)
            messages.push_back(QStringLiteral(
                "入力済みの取引履歴（5件）を消去して、読み込んだ2件に置き換えます。\r\nよろしいですか？"));
        // Only appending leaves a pair across a year end next to a leap year: the last of the five
        // rows, dated 08/05/10, and the first new row, dated 09/01/10. The replacement rows both
        // fall in 2009, so no message is expected for them.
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
    // A Shift JIS file whose amounts are quoted because they contain commas. Its first line is
    // dated in 2007, before the start date set below.
    file.write(
        ToSjis(QStringLiteral("年月日,借入,返済\r\n平成19年12月10日,,\"1,000\"\r\n平成20年3月10日,,\"2,000円\"\r\n")));
    file.close();
    // Sets the calculation start date to 2008/1/1, so the 2007 line is refused.
    auto wizard = openHistoryPage({}, DayNumberFromYmd(2008, 1, 1));
    // The path is what the scripted open dialog answers.
    ImportDialogsScript script(
        [&](HistoryImportDialog& dialog) {
            EXPECT_EQ(viewRow(&dialog, "RowsView", 0), Texts({"3", "08/03/10", "0", "2,000", "29.200%"}));
            EXPECT_EQ(viewRow(&dialog, "RefusedView", 0)[1], QStringLiteral("計算開始日より前の日付です"));
            return int(HistoryImportDialog::Append);
        },
        path);
    ImportHistoryFromFile(wizard->historyTools());
    // Only the 2008 line is taken in, numbered 1, with the empty rate given 292000.
    EXPECT_EQ(rows(*wizard), (std::vector<T_RIREKI_REC> {Row(2008, 3, 10, 0, 2000, 292000, 1)}));
}

TEST_F(HistoryToolsTest, ResultPagesSaveTheirTablesAsCsvInUtf8OrShiftJis)
{
    for (const bool sjis : {false, true}) {
        SCOPED_TRACE(sjis ? "Shift-JIS" : "UTF-8");
        auto wizard = openHistoryPage(FiveRows());
        const QString path = m_dir.filePath(sjis ? QStringLiteral("s.csv") : QStringLiteral("u.csv"));
        // The preview answer is never used here; savePath and sjis answer the save dialog.
        ImportDialogsScript script([](HistoryImportDialog&) { return 0; }, {}, path, sjis);
        // NextBtn moves to the result page whose LenderCsvBtn saves the table.
        child<QPushButton>(wizard.get(), "NextBtn")->click();
        child<QPushButton>(wizard.get(), "LenderCsvBtn")->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Only the UTF-8 file starts with a three-byte prefix, which the next line skips before
        // decoding.
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), !sjis);
        const QString text = sjis ? FromSjis(bytes) : QString::fromUtf8(bytes.mid(3));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Every line, the last one included, ends with a CRLF, so the split leaves an empty
        // seventh element.
        ASSERT_EQ(lines.size(), 7); // header, five rows, and nothing after the last line end
        EXPECT_EQ(lines[0], QStringLiteral("取引日,借入額,返済額,日数,利率,利息,元金返済額,残元金,未払利息"));
        // The grid's nine columns; its empty tenth, a drawn rule, is no part of the table.
        const QTableView* grid = child<QTableView>(wizard.get(), "StringGrid1");
        QStringList cells;
        // The expected line is built from the grid's first row, with any cell that contains a
        // comma put in double quotes.
        for (int column = 0; column < 9; ++column) {
            const QString cell = test::CellText(grid->model(), 0, column);
            cells << (cell.contains(QLatin1Char(',')) ? QLatin1Char('"') + cell + QLatin1Char('"') : cell);
        }
        EXPECT_EQ(lines[1], cells.join(QLatin1Char(',')));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("\"500,000\"")));
        EXPECT_EQ(lines[6], QString());
    }
}

TEST_F(HistoryToolsTest, ResultPagesSaveTheCsvThatRivolaCalcPrintsForTheCase)
{
    auto wizard = openHistoryPage(FiveRows());
    // Has the command-line program print case 1 from the same database, and saves its output as
    // the case file for the later runs.
    const test::ProgramOutput loaded = test::RunProgram(QStringLiteral("rivola-calc"),
        {QStringLiteral("--db"), folder(), QStringLiteral("--load"), QStringLiteral("1")});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    const QString casePath = m_dir.filePath(QStringLiteral("case.json"));
    test::WriteFile(casePath, loaded.out.toUtf8());

    struct Page {
        const char* table;
        const char* button;
    } const pages[] = {{"lender", "LenderCsvBtn"}, {"recalc", "RecalcCsvBtn"}};
    // Each iteration clicks NextBtn once more, so the lender page is saved first and the
    // recalculation page second.
    for (const Page& page : pages) {
        SCOPED_TRACE(page.table);
        child<QPushButton>(wizard.get(), "NextBtn")->click();
        const QString path = m_dir.filePath(QLatin1String(page.table) + QStringLiteral(".csv"));
        ImportDialogsScript script([](HistoryImportDialog&) { return 0; }, {}, path);
        child<QPushButton>(wizard.get(), page.button)->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The program's own CSV of the same table. The saved file must equal this output, preceded
        // by the same three-byte prefix checked in the previous test.
        const test::ProgramOutput tool = test::RunProgram(QStringLiteral("rivola-calc"),
            {casePath, QStringLiteral("--table"), QLatin1String(page.table), QStringLiteral("--csv")});
        ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
        EXPECT_EQ(file.readAll().toStdString(), "\xEF\xBB\xBF" + tool.out.toStdString());
    }
}

TEST_F(HistoryToolsTest, TheCsvSaveOpensInTheDocumentsFolderFirstThenInTheFolderLastSavedTo)
{
    // With no stored folder, the first save must open in the documents folder.
    Settings(AppKey()).deleteValue(QStringLiteral("CSV"), QStringLiteral("SaveDir"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    // A folder name with a space and non-ASCII characters.
    const QString chosen = m_dir.filePath(QStringLiteral("計算 結果"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    auto wizard = openHistoryPage(FiveRows());
    child<QPushButton>(wizard.get(), "NextBtn")->click();

    // The program's own file dialog, answered with a file name.
    QStringList openedIn;
    // The zero-delay timer fires once the modal file dialog runs its event loop. It records the
    // folder the dialog opened in, chooses the file, and accepts. The answered flag shows that the
    // timer ran, because an ASSERT inside the timer lambda only returns from the lambda.
    const auto saveAs = [&](const QString& path) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            openedIn << dialog->directory().absolutePath();
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
            answered = true;
        });
        child<QPushButton>(wizard.get(), "LenderCsvBtn")->click();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    };
    saveAs(chosen + QStringLiteral("/1.csv"));
    saveAs(chosen + QStringLiteral("/2.csv"));
    // The first save opens in the documents folder, and the second opens where the first one
    // saved.
    EXPECT_EQ(openedIn.join(QLatin1Char('|')).toStdString(), (documents + QLatin1Char('|') + chosen).toStdString());
    // Kept with the user's settings, so the next run of the program opens there too.
    EXPECT_EQ(Settings(AppKey()).readText(QStringLiteral("CSV"), QStringLiteral("SaveDir")).toStdString(),
        chosen.toStdString());
}

} // namespace
} // namespace rivola
