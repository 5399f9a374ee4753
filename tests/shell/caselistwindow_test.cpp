/*
 * Tests the case list window and the support-link helpers against an in-memory CaseListStore,
 * whose failure and timing knobs each test sets before building the window. Each window reads the
 * store when it is built, so its table, NewCaseNumber and button states reflect the store at that
 * moment and again after FillCaseList. Deletion runs in order: the window asks through
 * ScriptedAsker, calls deleteCases with a progress callback, and then lists what is left, passing
 * any exception to the error callback given to the constructor. Menu tests walk the menu bar, and
 * one of them changes the global ProductInfo and restores the default at the end.
 */
#include "platform/os/productinfo.h"
#include "shell/caselistwindow.h"
#include "shell/supportlinks.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

namespace rivola {
namespace {

// Cases kept in memory; a case number can be made to fail like a damaged table. Deletions are
// reported every reportEvery cases, and each such batch can be made slow.
class MemoryStore : public CaseListStore {
public:
    // Keyed by case number, and std::map iterates in ascending key order, so readCases yields the
    // cases sorted by number; the tests' row indices rely on that order.
    std::map<int, CaseListEntry> cases;
    // deleteCases throws on reaching this number. The tests use only non-negative numbers, so -1
    // never matches.
    int failingSeq = -1;
    // Makes readCases throw before returning anything, so the window gets no lines at all.
    bool failReading = false;
    std::vector<int> deleted;
    // Batch size for deleteCases. It is used as a modulus, so it must not be zero.
    std::size_t reportEvery = 1;
    // Sleep taken at the start of every batch, after beforeBatch has run.
    std::chrono::milliseconds batchTime {0};
    // Runs at the start of each batch while the deletion is under way, so a test can look at the
    // window mid-deletion.
    std::function<void()> beforeBatch;

    // Returns copies of all stored entries in key order.
    std::vector<CaseListEntry> readCases() override
    {
        if (failReading)
            throw std::runtime_error("table damaged");
        std::vector<CaseListEntry> lines;
        for (const auto& [seq, line] : cases)
            lines.push_back(line);
        return lines;
    }
    // Deletes in the order given. After each full batch and after the last case, report receives
    // the running count of deleted cases. On the failing number it first reports any deletions not
    // yet reported and then throws, so the cases before it stay deleted. With reportEvery 1000 and
    // failure at index 7777, the reports are 1000, 2000, …, 7000 and then 7777 just before the
    // throw.
    void deleteCases(const std::vector<int>& seqs, const std::function<void(std::size_t)>& report) override
    {
        // Last count handed to report, so a failure never repeats a count already sent.
        std::size_t reported = 0;
        for (std::size_t i = 0; i < seqs.size(); ++i) {
            // Index 0, reportEvery, 2·reportEvery and so on start a batch.
            if (i % reportEvery == 0) {
                if (beforeBatch)
                    beforeBatch();
                std::this_thread::sleep_for(batchTime);
            }
            if (seqs[i] == failingSeq) {
                // i equals the number deleted so far. With reportEvery 1, that count has already
                // been reported, and this check skips the repeat.
                if (i > reported)
                    report(i);
                throw std::runtime_error("sharing violation");
            }
            cases.erase(seqs[i]);
            deleted.push_back(seqs[i]);
            // Fires at each batch end and at the end of the list. For example, 3 cases with
            // reportEvery 2 give reports of 2 and then 3.
            if ((i + 1) % reportEvery == 0 || i + 1 == seqs.size())
                report(reported = i + 1);
        }
    }
    // Overwrites any case with the same number. The literals are UTF-8 because they hold Japanese
    // text.
    void add(int seq, const char* creditor, const char* debtor, int rows)
    {
        cases[seq] = {seq, QString::fromUtf8(creditor), QString::fromUtf8(debtor), rows};
    }
};

// Columns 0 to 2 are creditor, debtor and count. Every cell must exist, or item() returns null.
QStringList rowTexts(const QTableWidget* list, int row)
{
    return {list->item(row, 0)->text(), list->item(row, 1)->text(), list->item(row, 2)->text()};
}

// Looks the button up by object name and returns null when there is none.
QPushButton* button(const CaseListWindow& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Clears first and then adds whole rows through the selection model, so an empty list leaves
// nothing selected.
void selectRows(QTableWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(
            list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Cases 5 and 7 show how empty names are filled in: the empty creditor gets the case number in
// parentheses, and the count gets a thousands separator (1234 becomes "1,234").
TEST(CaseListTest, ListsCasesWithTheirCaptionsAndCounts)
{
    MemoryStore store;
    store.add(0, "サンプル信販", "山田太郎", 12);
    store.add(5, "", "", 1234);
    store.add(7, "", "佐藤花子", 0);
    CaseListWindow window(store);
    QTableWidget* list = window.listView();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(rowTexts(list, 0),
        (QStringList {QStringLiteral("サンプル信販"), QStringLiteral("山田太郎"), QStringLiteral("12")}));
    EXPECT_EQ(rowTexts(list, 1),
        (QStringList {QStringLiteral("未入力(5)"), QStringLiteral("未入力"), QStringLiteral("1,234")}));
    EXPECT_EQ(rowTexts(list, 2),
        (QStringList {QStringLiteral("未入力(7)"), QStringLiteral("佐藤花子"), QStringLiteral("0")}));
    // The next number is the highest stored number plus one (7 + 1 = 8), not the row count of 3.
    EXPECT_EQ(window.NewCaseNumber(), 8);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("債権者の名称"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("債務者"));
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("件数"));
    EXPECT_EQ(list->columnWidth(0), 130);
    EXPECT_EQ(list->columnWidth(2), 70);
    // The count column is right-aligned. Widths 130 and 70 are fixed for columns 0 and 2.
    EXPECT_TRUE(list->item(1, 2)->textAlignment() & Qt::AlignRight);
}

// With no cases, NewCaseNumber falls back to 0, and every button that needs a selection starts
// disabled.
TEST(CaseListTest, AnEmptyDatabaseGivesCaseNumberZeroAndNoSelectionButtons)
{
    MemoryStore store;
    CaseListWindow window(store);
    EXPECT_EQ(window.listView()->rowCount(), 0);
    EXPECT_EQ(window.NewCaseNumber(), 0);
    for (const char* name : {"RefBtn1", "UpBtn1", "DelBtn1"})
        EXPECT_FALSE(button(window, name)->isEnabled()) << name;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Rivola"));
}

// In the pure function, add follows the wizard flag, reference and change need exactly one
// selected row, and remove needs one or more. The expected braces are aggregate-initialised, so
// their order must match the field order of CaseButtonStates.
TEST(CaseListTest, ButtonStatesFollowTheSelection)
{
    struct Case {
        int selected;
        bool wizard;
        CaseButtonStates expected;
    } const cases[] = {
        {0, true, {true, false, false, false}}, {1, true, {true, true, true, true}},
        {2, true, {true, false, false, true}}, {5, true, {true, false, false, true}},
        {1, false, {false, false, false, true}}, // until the wizard exists only deletion works
    };
    for (const Case& c : cases) {
        const CaseButtonStates states = CaseButtonStatesFor(c.selected, c.wizard);
        EXPECT_EQ(states.add, c.expected.add) << c.selected;
        EXPECT_EQ(states.reference, c.expected.reference) << c.selected;
        EXPECT_EQ(states.change, c.expected.change) << c.selected;
        EXPECT_EQ(states.remove, c.expected.remove) << c.selected;
    }

    // The live window applies the same rule to its actual selection, including multi-row and empty
    // selections.
    MemoryStore store;
    store.add(1, "A", "a", 1);
    store.add(2, "B", "b", 2);
    CaseListWindow window(store);
    selectRows(window.listView(), {0});
    EXPECT_TRUE(button(window, "DelBtn1")->isEnabled());
    selectRows(window.listView(), {0, 1});
    EXPECT_TRUE(button(window, "DelBtn1")->isEnabled());
    selectRows(window.listView(), {});
    EXPECT_FALSE(button(window, "DelBtn1")->isEnabled());
}

// Cancel leaves both the rows and the selection in place, so the second click, answered Ok,
// deletes the same three rows. That click is the second question, which is why two are recorded.
TEST(CaseListTest, DeletingAsksFirstAndCancelRemovesNothing)
{
    MemoryStore store;
    for (int seq = 0; seq < 5; ++seq)
        store.add(seq, "A", "a", seq);
    CaseListWindow window(store);
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Cancel);
    selectRows(window.listView(), {1, 2, 4});
    button(window, "DelBtn1")->click();
    EXPECT_EQ(window.listView()->rowCount(), 5);
    EXPECT_TRUE(store.deleted.empty());

    asker.answer(AskAnswer::Ok);
    button(window, "DelBtn1")->click();
    EXPECT_EQ(store.deleted, (std::vector<int> {1, 2, 4}));
    ASSERT_EQ(window.listView()->rowCount(), 2);
    // Cases 0 and 3 remain, and row 1 is case 3, whose count is 3.
    EXPECT_EQ(window.listView()->item(1, 2)->text(), QStringLiteral("3"));
    ASSERT_EQ(asker.shown().size(), 2u);
    // Three rows give the counting form of the second line, with CR LF between the lines.
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("このﾃﾞｰﾀを削除してもよろしいですか？\r\n選択した3件"));
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Confirmation);
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::OkCancel);
    // The deleted rows were the whole selection, so nothing is selected and deletion is disabled
    // again.
    EXPECT_FALSE(button(window, "DelBtn1")->isEnabled());
}

// Every round answers Cancel, so the rows stay and the next round can reselect them by the same
// indices.
TEST(CaseListTest, TheDeleteQuestionNamesTheCaseOrCountsTheCases)
{
    MemoryStore store;
    store.add(0, "サンプル信販", "山田太郎", 3);
    store.add(1, "", "", 0);
    store.add(2, "テスト金融", "", 1);
    CaseListWindow window(store);
    test::ScriptedAsker asker;
    struct Case {
        std::vector<int> rows;
        const char* secondLine; // after the unchanged first line
    } const cases[] = {
        {{0}, "サンプル信販 / 山田太郎"},
        {{1}, "未入力(1) / 未入力"}, // the names as the list shows them
        {{2, 0}, "選択した2件"},
        {{0, 1, 2}, "選択した3件"},
    };
    for (const Case& c : cases) {
        asker.answer(AskAnswer::Cancel);
        // Does the same as selectRows, inline.
        window.listView()->clearSelection();
        for (int row : c.rows)
            window.listView()->selectionModel()->select(
                window.listView()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        button(window, "DelBtn1")->click();
        EXPECT_EQ(asker.shown().back().text,
            QStringLiteral("このﾃﾞｰﾀを削除してもよろしいですか？\r\n") + QString::fromUtf8(c.secondLine));
    }
    EXPECT_TRUE(store.deleted.empty());
}

// Deletion stops at case 2 after case 1 is gone, and the exception reaches the callback passed to
// the constructor, not the asker. Cases 0, 2 and 3 remain, so row 1 is case 2, with count "2".
TEST(CaseListTest, AFailedDeletionKeepsTheRestListedAndReportsTheError)
{
    MemoryStore store;
    for (int seq = 0; seq < 4; ++seq)
        store.add(seq, "A", "a", seq);
    store.failingSeq = 2;
    std::vector<std::string> reported;
    CaseListWindow window(store, [&reported](const std::exception& error) { reported.push_back(error.what()); });
    test::ScriptedAsker asker;
    selectRows(window.listView(), {1, 2, 3});
    button(window, "DelBtn1")->click();
    EXPECT_EQ(reported, std::vector<std::string> {"sharing violation"});
    EXPECT_EQ(store.deleted, std::vector<int> {1});
    ASSERT_EQ(window.listView()->rowCount(), 3);
    EXPECT_EQ(window.listView()->item(1, 2)->text(), QStringLiteral("2"));
    // The lines left of the selection stay selected, and the buttons follow them.
    QModelIndexList stillSelected = window.listView()->selectionModel()->selectedRows();
    // selectedRows gives no guaranteed order, so the rows are sorted before checking.
    std::sort(stillSelected.begin(), stillSelected.end());
    ASSERT_EQ(stillSelected.size(), 2);
    EXPECT_EQ(stillSelected[0].row(), 1);
    EXPECT_EQ(stillSelected[1].row(), 2);
    EXPECT_TRUE(button(window, "DelBtn1")->isEnabled());

    // The window stays usable: a later fill lists what is stored.
    store.failingSeq = -1;
    // FillCaseList re-reads the store, so the table now matches its current contents.
    window.FillCaseList();
    EXPECT_EQ(window.listView()->rowCount(), 3);
}

// Runs twice: a full deletion of 10000 cases and one that fails at case 7777. Ten batches of 1000
// at 100 ms each take about a second, long enough for the window to show a progress dialog.
TEST(CaseListTest, ALongDeletionShowsItsProgressAndAFailureKeepsWhatIsLeft)
{
    struct Seen {
        QString label;
        int value, maximum;
        Qt::WindowModality modality;
        std::size_t deletedThen;
    };
    for (const int failingSeq : {-1, 7777}) {
        SCOPED_TRACE(failingSeq);
        MemoryStore store;
        for (int seq = 0; seq < 10000; ++seq)
            store.cases[seq] = {seq, QStringLiteral("債権者%1").arg(seq), QStringLiteral("a"), 1};
        store.failingSeq = failingSeq;
        // A second for the whole deletion: well beyond a moment.
        store.reportEvery = 1000;
        store.batchTime = std::chrono::milliseconds(100);
        std::vector<std::string> reported;
        CaseListWindow window(store, [&reported](const std::exception& error) { reported.push_back(error.what()); });
        std::vector<Seen> seen;
        // Runs inside deleteCases during the click and records each visible progress dialog
        // together with the number deleted so far.
        store.beforeBatch = [&] {
            for (const QProgressDialog* dialog : window.findChildren<QProgressDialog*>())
                if (dialog->isVisible())
                    seen.push_back({dialog->labelText(), dialog->value(), dialog->maximum(), dialog->windowModality(),
                        store.deleted.size()});
        };
        test::ScriptedAsker asker;
        window.listView()->selectAll();
        button(window, "DelBtn1")->click();

        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().label, QStringLiteral("削除しています…"));
        EXPECT_EQ(seen.back().maximum, 10000);
        // The dialog's value must equal the deleted count at the next batch start, so the window
        // updates it on every report. The last sample is 9000 without failure and 7000 with it,
        // hence the ≥ 7000 check.
        EXPECT_EQ(seen.back().value, static_cast<int>(seen.back().deletedThen));
        EXPECT_GE(seen.back().value, 7000);
        EXPECT_EQ(seen.back().modality, Qt::WindowModal);
        // No progress dialog child is left after the deletion ends.
        EXPECT_EQ(window.findChildren<QProgressDialog*>().size(), 0);
        if (failingSeq < 0) {
            EXPECT_EQ(window.listView()->rowCount(), 0);
            EXPECT_TRUE(reported.empty());
        } else {
            // Cases 0 .. 7776 are gone; the failing one and the rest stay listed.
            EXPECT_EQ(store.deleted.size(), 7777u);
            ASSERT_EQ(window.listView()->rowCount(), 10000 - 7777);
            EXPECT_EQ(window.listView()->item(0, 0)->text(), QStringLiteral("債権者7777"));
            EXPECT_EQ(window.NewCaseNumber(), 10000);
            EXPECT_EQ(reported, std::vector<std::string> {"sharing violation"});
        }
    }
}

// No error callback is given here, so the read error's text goes to the asker. The asker is
// created before the window because the fill runs in the constructor.
TEST(CaseListTest, AFailedFillReportsTheErrorWithTheEngineText)
{
    MemoryStore store;
    store.failReading = true;
    test::ScriptedAsker asker;
    CaseListWindow window(store);
    EXPECT_EQ(window.listView()->rowCount(), 0);
    EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("table damaged")});
}

TEST(CaseListTest, TheMenuStandsInOrder)
{
    MemoryStore store;
    CaseListWindow window(store);
    QStringList seen;
    // Each top-level action is expected to carry a menu. Separators are written as "-" and items
    // are indented by two spaces.
    for (QAction* menu : window.menuBar()->actions()) {
        seen << menu->text();
        for (QAction* item : menu->menu()->actions())
            seen << (item->isSeparator() ? QStringLiteral("-") : QStringLiteral("  ") + item->text());
    }
    const QStringList expected = {
        QStringLiteral("ファイル(&F)"),
        QStringLiteral("  データのバックアップ＆復元(&B)..."),
        QStringLiteral("  最新の情報に更新(&R)"),
        QStringLiteral("-"),
        QStringLiteral("  終了(&X)"),
        QStringLiteral("保守(&E)"),
        QStringLiteral("  ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定(&B)..."),
        QStringLiteral("  環境設定(&K)..."),
        QStringLiteral("  日付入力方式の設定(&H)..."),
        QStringLiteral("-"),
        QStringLiteral("  データの複製を作る(&C)"),
        QStringLiteral("ヘルプ(&H)"),
        QStringLiteral("  目次(&C)"),
        QStringLiteral("-"),
        QStringLiteral("  プログラムのアップデート(&U)..."),
        QStringLiteral("  プログラムのアップデート要否の確認を行う(&N)"),
        QStringLiteral("-"),
        QStringLiteral("  機能説明書のダウンロード(&K)"),
        QStringLiteral("-"),
        QStringLiteral("  KESTRUM へのメール(&M)"),
        QStringLiteral("  Rivolaのホームページ(&H)"),
        QStringLiteral("-"),
        QStringLiteral("  バージョン情報(&A)..."),
    };
    EXPECT_EQ(seen, expected);
}

// Only the listed major/minor pairs have names; 6.2 and 3.51 both fall through to "不明".
TEST(SupportLinksTest, WindowsNamesAndTheSupportMail)
{
    struct Case {
        int major, minor;
        const char* name;
    } const cases[] = {{4, 0, "Windows NT"}, {5, 0, "Windows 2000"}, {5, 1, "Windows XP"}, {5, 2, "Windows 2003"},
        {6, 0, "Windows Vista"}, {6, 1, "Windows 7"}, {6, 2, "不明"}, {3, 51, "不明"}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowsNtName(c.major, c.minor), QString::fromUtf8(c.name)) << c.major << "." << c.minor;

    const QUrl mail = SupportMailUrl(QStringLiteral("1.0.0.0"), QStringLiteral("Debian GNU/Linux 12"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    const QString encoded = QString::fromLatin1(mail.toEncoded());
    // The CR LF before the second body line must appear percent-encoded in the encoded URL, and no
    // raw line feed may remain.
    EXPECT_TRUE(encoded.contains(QStringLiteral("%0D%0AWindows"))) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(QLatin1Char('\n')));
    const QUrlQuery query(mail);
    EXPECT_EQ(
        query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("【引直計算】問い合わせ"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
        QStringLiteral("Program Version＝1.0.0.0\r\nWindowsの種類＝Debian GNU/Linux 12\r\n"
                       "*******問い合わせの内容をご記入下さい*******"));
    EXPECT_TRUE(ManualPageUrl().toString().endsWith(QStringLiteral("/rivola/ZrivDoc.htm")));
    EXPECT_TRUE(HomePageUrl().toString().endsWith(QStringLiteral("/rivola/ZrivLogin.htm")));
    // The help contents are shipped beside the program.
    EXPECT_TRUE(QFileInfo::exists(HelpContentsUrl(test::ProgramDir()).toLocalFile()));
}

// The maker's manual, mail and home page are offered only when the program knows the maker's
// addresses; the help contents always are.
TEST(CaseListTest, TheMakersItemsNeedTheMakersAddresses)
{
    // Matches the exact caption, including the accelerator, across every submenu, and returns null
    // when nothing matches.
    const auto item = [](const CaseListWindow& window, const QString& caption) -> QAction* {
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == caption)
                    return action;
        return nullptr;
    };
    const QString makers[] = {QStringLiteral("機能説明書のダウンロード(&K)"), QStringLiteral("KESTRUM へのメール(&M)"),
        QStringLiteral("Rivolaのホームページ(&H)")};
    MemoryStore store;
    // The default ProductInfo stands for the unknown addresses. SetProductInfo runs before each
    // window is built, because the checks below read the items' state right after construction.
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known);
        ProductInfo product;
        if (known) {
            product.supportMail = QStringLiteral("support@maker.example.org");
            product.webServer = QStringLiteral("https://maker.example.org");
        }
        SetProductInfo(product);
        CaseListWindow window(store);
        for (const QString& caption : makers) {
            QAction* action = item(window, caption);
            ASSERT_NE(action, nullptr) << caption.toStdString();
            EXPECT_EQ(action->isEnabled(), known) << caption.toStdString();
        }
        EXPECT_TRUE(item(window, QStringLiteral("目次(&C)"))->isEnabled());
    }
    // Restores the default global ProductInfo so that later tests do not see the addresses.
    SetProductInfo(ProductInfo());
}

} // namespace
} // namespace rivola
