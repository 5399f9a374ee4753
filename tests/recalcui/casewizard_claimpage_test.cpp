// The wizard's page 「過払金の請求」 and the row mark "a new transaction starts here", driven through
// the real wizard offscreen: the figures of the worked example both ways, the limitation state,
// a claim day before the last row, the choice and the days saved with the case, the summary's
// print and PDF, the help; the mark from its key and menu, drawn, kept and stored.
#include "tests/recalcui/wizardsupport.h"
#include "tests/recalcui/wizardtest.h"

#include "recalc/daynumber.h"
#include "recalcui/claimpage.h"
#include "recalcui/historygrid.h"
#include "tests/statement/pdfreader.h"
#include "tests/support/helpopener.h"
#include "util/helppage.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace rivola {
namespace {

using namespace test::wizard;
using test::Texts;

DayNumber day(const char* iso)
{
    return ReadIsoDate(iso).day;
}

// Today as the test says, the PDF file the save dialog names, and a print into a PDF file.
class ClaimPrintUi final : public StatementPrintUi {
public:
    explicit ClaimPrintUi(QDate today)
        : m_today(today)
    {
    }
    QDate today() override { return m_today; }
    bool printerAvailable() override { return true; }
    bool askPrintDialog(QPrinter& printer, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printPath);
        return true;
    }
    QString askPdfFileName(QWidget*, const QString& suggested) override
    {
        suggestedName = suggested;
        return pdfPath;
    }
    QString printPath;
    QString pdfPath;
    QString suggestedName;

private:
    QDate m_today;
};

QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

bool shownRed(const QTableWidget* table, int row, int column)
{
    return table->item(row, column)->foreground().color() == QColor(Qt::red);
}

class ClaimPageTest : public StandaloneWizardTest {
protected:
    // The worked example of the claim: 15 % band, overpayment rate 5 %, method 0, no borrowing-day
    // interest; 1,000,000 borrowed and overpaid, then 1,500,000 borrowed from a marked row.
    void storeWorkedExample(int seq, bool marked = true, std::int32_t bundan = 0)
    {
        CaseAttributes a;
        a.SEQ = seq;
        a.GYOSYA_NAME = "ミナト信販";
        a.NAME = "架空一郎";
        a.RIRITSU = 29.2;
        a.KABARAI_RIRITSU = 5;
        a.SYONITI_UMU = false;
        a.BUNDAN = bundan;
        T_RIREKI_REC second = test::Row(2010, 4, 1, 1500000, 0, 292000, 3);
        second.KUGIRI = marked ? 1 : 0;
        SaveCase(folder(), a,
            {test::Row(2008, 4, 1, 1000000, 0, 292000, 1), test::Row(2009, 4, 1, 0, 1300000, 292000, 2), second,
                test::Row(2011, 4, 1, 0, 1600000, 292000, 4)});
    }

    std::unique_ptr<CaseWizard> toPage(int seq, const char* page, WizardMode mode = WizardMode::Change)
    {
        auto wizard = open(seq, mode);
        wizard->setStatementPrintUi(&m_ui);
        for (int i = 0; i < 8 && pageName(*wizard) != QLatin1String(page); ++i)
            next(*wizard);
        EXPECT_EQ(pageName(*wizard), QLatin1String(page));
        // Leaving the history page names its periods across a leap year; what the page itself
        // says comes after.
        m_messagesOnTheWay = m_asker.shown().size();
        return wizard;
    }

    void chooseDay(CaseWizard& wizard, const char* button, const char* yyyymmdd)
    {
        m_dates.answer = QString::fromLatin1(yyyymmdd);
        click(&wizard, button);
    }

    std::vector<QString> pageMessages() const
    {
        const std::vector<QString> all = m_asker.texts();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_messagesOnTheWay, all.size())), all.end()};
    }

    ClaimPrintUi m_ui {QDate(2011, 10, 1)};
    std::size_t m_messagesOnTheWay = 0;
};

TEST_F(ClaimPageTest, TheWorkedExampleIsShownBothWaysWithFeeCourtAndReliefSought)
{
    storeWorkedExample(3);
    auto wizard = toPage(3, "ClaimPage");
    EXPECT_EQ(child<QPushButton>(wizard.get(), "NextBtn")->text(), QStringLiteral("完了"));
    // No claim day stored: today's.
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "ClaimDayEdit")->text(), QStringLiteral("平成23年10月01日"));
    EXPECT_TRUE(child<QRadioButton>(wizard.get(), "IchirenRadio")->isChecked());
    auto* lines = child<QTableWidget>(wizard.get(), "ClaimLines");
    auto* totals = child<QTableWidget>(wizard.get(), "ClaimTotals");
    const auto shown = [&](const char* name) { return child<QLabel>(wizard.get(), name)->text(); };
    const auto relief = [&] { return child<QPlainTextEdit>(wizard.get(), "ReliefSoughtText")->toPlainText(); };

    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(rowTexts(lines, 0),
        Texts({"平20/04/01～平23/04/01", "56,125", "1,406", "57,531", "0", "平23/04/01", "令03/04/01", "残り3470日"}));
    // 過払金, 過払利息, 請求額, 残債務 under 一連, 分断 and 分断 − 一連.
    const QStringList expectedTotals[] = {Texts({"56,125", "150,000", "93,875"}), Texts({"1,406", "18,760", "17,354"}),
        Texts({"57,531", "168,760", "111,229"}), Texts({"0", "134,400", "134,400"})};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowTexts(totals, row), expectedTotals[row]) << row;
    EXPECT_EQ(totals->horizontalHeaderItem(0)->text(), QStringLiteral("一連（選択）"));
    EXPECT_EQ(shown("ClaimValue"), QStringLiteral("56,125円"));
    EXPECT_EQ(shown("StampFee"), QStringLiteral("1,000円"));
    EXPECT_EQ(shown("Court"), QStringLiteral("簡易裁判所"));
    EXPECT_EQ(relief(),
        QStringLiteral("被告は、原告に対し、金57,531円及びうち金56,125円に対する平成23年10月2日から支払済みまで"
                       "年5分の割合による金員を支払え。"));

    click(wizard.get(), "BundanRadio");
    EXPECT_EQ(wizard->attributes().BUNDAN, 1);
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(rowTexts(lines, 0),
        Texts(
            {"平20/04/01～平21/04/01", "150,000", "18,760", "168,760", "0", "平21/04/01", "平31/04/01", "残り2739日"}));
    EXPECT_EQ(rowTexts(lines, 1),
        Texts({"平22/04/01～平23/04/01", "0", "0", "0", "134,400", "平23/04/01", "令03/04/01", "—"}));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowTexts(totals, row), expectedTotals[row]) << "both ways stay side by side";
    EXPECT_EQ(totals->horizontalHeaderItem(1)->text(), QStringLiteral("分断（選択）"));
    EXPECT_EQ(shown("ClaimValue"), QStringLiteral("150,000円"));
    EXPECT_EQ(shown("StampFee"), QStringLiteral("2,000円"));
    EXPECT_EQ(shown("Court"), QStringLiteral("簡易裁判所"));
    const QString separate = QStringLiteral(
        "被告は、原告に対し、金168,760円及びうち金150,000円に対する平成23年10月2日から支払済みまで年5分の割合による"
        "金員を支払え。");
    EXPECT_EQ(relief(), separate);

    QGuiApplication::clipboard()->clear();
    click(wizard.get(), "CopyReliefBtn");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), separate);
    EXPECT_EQ(pageMessages(), std::vector<QString>());
    EXPECT_TRUE(m_errors.empty());
}

// 残りN日 counts to the limitation date; within 180 days it is red; after the date the claim is
// 「完成」 and still counted. The worked example's first transaction ends 2009-04-01, its
// limitation 2019-04-01; the whole history as one ends 2011-04-01 (limitation 2021-04-01).
TEST_F(ClaimPageTest, TheStateCountsTheDaysToTheLimitationAndIsRedWithin180Days)
{
    storeWorkedExample(4, true, 1);
    auto wizard = toPage(4, "ClaimPage");
    auto* lines = child<QTableWidget>(wizard.get(), "ClaimLines");
    const struct {
        const char* day;
        const char* way;
        const char* state;
        bool red;
        const char* overpayment;
    } cases[] = {
        {"20181002", "BundanRadio", "残り181日", false, "150,000"},
        {"20181003", "BundanRadio", "残り180日", true, "150,000"},
        {"20190401", "BundanRadio", "残り0日", true, "150,000"},
        {"20200101", "BundanRadio", "完成", false, "150,000"},
        {"20200101", "IchirenRadio", "残り456日", false, "56,125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + c.way);
        click(wizard.get(), c.way);
        chooseDay(*wizard, "ClaimDayBtn", c.day);
        ASSERT_GE(lines->rowCount(), 1);
        EXPECT_EQ(lines->item(0, 7)->text(), QString::fromUtf8(c.state));
        EXPECT_EQ(shownRed(lines, 0, 7), c.red);
        // A time-barred claim still counts until the lender invokes the limitation.
        EXPECT_EQ(lines->item(0, 1)->text(), QString::fromUtf8(c.overpayment));
    }
}

TEST_F(ClaimPageTest, AClaimDayBeforeTheLastRowIsNamedOnThePageAndKept)
{
    storeWorkedExample(5);
    auto wizard = toPage(5, "ClaimPage");
    auto* message = child<QLabel>(wizard.get(), "ClaimMessage");
    auto* lines = child<QTableWidget>(wizard.get(), "ClaimLines");
    EXPECT_TRUE(message->isHidden());

    chooseDay(*wizard, "ClaimDayBtn", "20110301");
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(),
        QStringLiteral("請求日（平成23年03月01日）が最後の取引日（平成23年04月01日）より前です。"
                       "最後の取引日以降の日を指定して下さい。"));
    EXPECT_EQ(lines->rowCount(), 0);
    for (const char* button : {"ClaimPrintBtn", "ClaimPdfBtn", "CopyReliefBtn"})
        EXPECT_FALSE(child<QPushButton>(wizard.get(), button)->isEnabled()) << button;
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "ClaimDayEdit")->text(), QStringLiteral("平成23年03月01日"));
    EXPECT_EQ(wizard->attributes().SEIKYU_DAY, day("2011-03-01"));
    // The choice can still be changed; the page says the same.
    click(wizard.get(), "BundanRadio");
    EXPECT_EQ(lines->rowCount(), 0);
    EXPECT_FALSE(message->isHidden());

    chooseDay(*wizard, "ClaimDayBtn", "20110401"); // the last row's day
    EXPECT_TRUE(message->isHidden());
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_TRUE(child<QPushButton>(wizard.get(), "ClaimPdfBtn")->isEnabled());
    EXPECT_EQ(pageMessages(), std::vector<QString>());
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(ClaimPageTest, TheChoiceAndTheDaysAreSavedWithTheCaseAndShownAgain)
{
    storeWorkedExample(6);
    {
        auto wizard = toPage(6, "ClaimPage");
        click(wizard.get(), "BundanRadio");
        chooseDay(*wizard, "ClaimDayBtn", "20111001");
        chooseDay(*wizard, "KnewDayBtn", "20110915");
        chooseDay(*wizard, "DemandDayBtn", "20110920");
        EXPECT_EQ(child<QLineEdit>(wizard.get(), "KnewDayEdit")->text(), QStringLiteral("平成23年09月15日"));
        next(*wizard);
        EXPECT_FALSE(wizard->isVisible());
    }
    const std::optional<StoredCase> stored = LoadCase(folder(), 6);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.BUNDAN, 1);
    EXPECT_EQ(stored->attributes.SEIKYU_DAY, day("2011-10-01"));
    EXPECT_EQ(stored->attributes.SITTA_DAY, day("2011-09-15"));
    EXPECT_EQ(stored->attributes.SAIKOKU_DAY, day("2011-09-20"));

    // Opened again on another day: the stored claim day holds, not today.
    m_ui = ClaimPrintUi(QDate(2026, 12, 17));
    auto wizard = toPage(6, "ClaimPage");
    EXPECT_TRUE(child<QRadioButton>(wizard.get(), "BundanRadio")->isChecked());
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "ClaimDayEdit")->text(), QStringLiteral("平成23年10月01日"));
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "KnewDayEdit")->text(), QStringLiteral("平成23年09月15日"));
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "DemandDayEdit")->text(), QStringLiteral("平成23年09月20日"));
    EXPECT_EQ(child<QTableWidget>(wizard.get(), "ClaimLines")->rowCount(), 2);
    click(wizard.get(), "KnewDayClearBtn");
    EXPECT_EQ(wizard->attributes().SITTA_DAY, 0);
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "KnewDayEdit")->text(), QString());
    EXPECT_TRUE(wizard->hasUnsavedChanges());
}

// The claim page is the last page, but a clerk who needs no claim finishes on the recalculation
// page: 完了 stands beside 次へ there and saves as the claim page's 完了 does.
TEST_F(ClaimPageTest, TheRecalculationPageOffersDoneBesideNextAndItSaves)
{
    storeWorkedExample(11);
    {
        auto wizard = toPage(11, "TabSheet5");
        EXPECT_TRUE(child<QPushButton>(wizard.get(), "DoneBtn")->isHidden());
        next(*wizard);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
        EXPECT_FALSE(child<QPushButton>(wizard.get(), "DoneBtn")->isHidden());
        EXPECT_EQ(child<QPushButton>(wizard.get(), "DoneBtn")->text(), QStringLiteral("完了"));
        EXPECT_EQ(child<QPushButton>(wizard.get(), "NextBtn")->text(), QStringLiteral("次へ(&N) >"));
        next(*wizard);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
        EXPECT_TRUE(child<QPushButton>(wizard.get(), "DoneBtn")->isHidden());
        EXPECT_EQ(child<QPushButton>(wizard.get(), "NextBtn")->text(), QStringLiteral("完了"));
        click(wizard.get(), "PriorBtn");
        ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
        EXPECT_FALSE(child<QPushButton>(wizard.get(), "DoneBtn")->isHidden());
        EXPECT_EQ(child<QPushButton>(wizard.get(), "NextBtn")->text(), QStringLiteral("次へ(&N) >"));
    }
    auto wizard = open(11, WizardMode::Change);
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet2"));
    child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("ミナト信販株式会社"));
    for (int i = 0; i < 8 && pageName(*wizard) != QLatin1String("TabSheet6"); ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet6"));
    click(wizard.get(), "DoneBtn");
    EXPECT_FALSE(wizard->isVisible());
    const std::optional<StoredCase> stored = LoadCase(folder(), 11);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "ミナト信販株式会社");
    EXPECT_EQ(stored->history.size(), 4u);
    EXPECT_TRUE(m_errors.empty());
}

// Each of the page's inputs alone is a change キャンセル asks about; the page shown with today's
// date and nothing chosen is none.
TEST_F(ClaimPageTest, CancelAsksBeforeTheClaimPagesInputsAreThrownAway)
{
    storeWorkedExample(7);
    {
        auto wizard = toPage(7, "ClaimPage");
        click(wizard.get(), "CancelBtn");
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(pageMessages(), std::vector<QString>());
    }
    const struct {
        const char* name;
        std::function<void(CaseWizard&)> change;
    } changes[] = {
        {"the way", [](CaseWizard& w) { click(&w, "BundanRadio"); }},
        {"the claim day", [this](CaseWizard& w) { chooseDay(w, "ClaimDayBtn", "20111101"); }},
        {"the known day", [this](CaseWizard& w) { chooseDay(w, "KnewDayBtn", "20110915"); }},
        {"the demand day", [this](CaseWizard& w) { chooseDay(w, "DemandDayBtn", "20110920"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        auto wizard = toPage(7, "ClaimPage");
        c.change(*wizard);
        const std::size_t shownBefore = m_asker.shown().size();
        m_asker.answer(AskAnswer::No);
        click(wizard.get(), "CancelBtn");
        ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
        EXPECT_EQ(m_asker.shown().back().text, DiscardInputQuestion());
        EXPECT_TRUE(wizard->isVisible());
        m_asker.answer(AskAnswer::Yes);
        click(wizard.get(), "CancelBtn");
        EXPECT_FALSE(wizard->isVisible());
    }
    const std::optional<StoredCase> stored = LoadCase(folder(), 7);
    EXPECT_EQ(stored->attributes.BUNDAN, 0);
    EXPECT_EQ(stored->attributes.SEIKYU_DAY, 0);
}

TEST_F(ClaimPageTest, TheSummaryIsPrintedAndSavedAsOneA4Page)
{
    storeWorkedExample(8, true, 1);
    auto wizard = toPage(8, "ClaimPage");
    m_ui.pdfPath = m_dir.filePath(QStringLiteral("summary"));
    m_ui.printPath = m_dir.filePath(QStringLiteral("printed.pdf"));
    click(wizard.get(), "ClaimPdfBtn");
    click(wizard.get(), "ClaimPrintBtn");
    EXPECT_EQ(m_ui.suggestedName, QStringLiteral("架空一郎_請求_20111001.pdf"));
    for (const QString& path : {m_dir.filePath(QStringLiteral("summary.pdf")), m_ui.printPath}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(test::PdfPageCount(path), 1);
        const QString text = test::PdfText(path, 1, 1);
        for (const char* expected : {"ミナト信販", "架空一郎", "平成23年10月01日", "分断", "168,760", "134,400",
                 "57,531", "111,229", "2,000円", "簡易裁判所", "残り2739日"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_EQ(test::PdfInfo(m_ui.printPath, QStringLiteral("Title")), QStringLiteral("過払金の請求"));
    EXPECT_EQ(pageMessages(), std::vector<QString>());
}

TEST_F(ClaimPageTest, HelpAndF1OnThePageOpenItsHelpPage)
{
    storeWorkedExample(9);
    InstallHelpKey();
    test::HelpOpener opener;
    auto wizard = toPage(9, "TabSheet6");
    test::PressKey(Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_TRUE(opener.opened[0].toLocalFile().endsWith(QStringLiteral("/help/wizard.html")))
        << "the recalculation page keeps the wizard's page: " << opener.opened[0].toString().toStdString();
    opener.opened.clear();
    next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
    click(wizard.get(), "ClaimHelpBtn");
    test::PressKey(Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 2u);
    for (const QUrl& url : opener.opened)
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/help/claim.html"))) << url.toString().toStdString();
}

// The lender's page names the borrowings after which the lender's own balance was 0.
TEST_F(ClaimPageTest, TheLendersPageNamesTheCandidateBreaks)
{
    CaseAttributes a;
    a.SEQ = 10;
    a.RIRITSU = 29.2;
    a.SYONITI_UMU = false;
    // Repaid on its own day (no day's interest): the lender's balance is 0 before the next loan.
    SaveCase(folder(), a,
        {test::Row(2008, 4, 1, 100000, 0, 292000, 1), test::Row(2008, 4, 1, 0, 100000, 292000, 2),
            test::Row(2008, 5, 1, 50000, 0, 292000, 3), test::Row(2008, 6, 1, 0, 10000, 292000, 4)});
    auto wizard = toPage(10, "TabSheet5");
    EXPECT_EQ(child<QLabel>(wizard.get(), "CandidateBreaks")->text(),
        QStringLiteral("取引の区切りの候補（業者計算の残高が0になった後の借入）：3行目（平20/05/01）"));

    storeWorkedExample(11);
    auto other = toPage(11, "TabSheet5");
    EXPECT_EQ(child<QLabel>(other.get(), "CandidateBreaks")->text(),
        QStringLiteral("業者計算の残高が0になった後の借入はありません。"));
}

// The thick rule drawn above a marked line, where the line meets the one above.
bool ruleShownAbove(HistoryGrid* grid, int line)
{
    grid->repaint();
    const QImage image = grid->viewport()->grab().toImage();
    const int y = grid->rowViewportPosition(line - 1) + 1;
    return image.pixelColor(grid->columnViewportPosition(2) + 10, y) == QColor(0, 0, 160);
}

// Opens the row's menu from the keyboard or on a line number, checks its mark action and chooses it.
// Chooses the mark in the row menu that `open` opens (or only looks at it when it is disabled).
void pickMarkInMenu(const std::function<void()>& open, bool expectEnabled)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* mark = menu->findChild<QAction*>(QStringLiteral("KugiriAction"));
        ASSERT_NE(mark, nullptr);
        seen = true;
        EXPECT_EQ(mark->text(), QStringLiteral("ここから新しい取引（取引の区切り）"));
        EXPECT_EQ(mark->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        EXPECT_EQ(mark->isEnabled(), expectEnabled);
        if (expectEnabled) {
            menu->setActiveAction(mark);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    open();
    EXPECT_TRUE(seen) << "no menu opened";
}

void chooseMarkFromMenu(HistoryGrid* grid, QContextMenuEvent::Reason reason, int line, bool expectEnabled)
{
    pickMarkInMenu(
        [&] {
            const QPoint at(grid->columnViewportPosition(reason == QContextMenuEvent::Mouse ? 0 : 1) + 5,
                grid->rowViewportPosition(line - 1) + 5);
            QContextMenuEvent event(reason, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &event);
        },
        expectEnabled);
}

TEST_F(ClaimPageTest, TheRowMarkIsSetByKeyAndMenuDrawnKeptAndStored)
{
    storeWorkedExample(12, false);
    {
        auto wizard = toPage(12, "TabSheet4");
        HistoryGrid* grid = wizard->historyGrid();
        const auto marks = [&] {
            std::vector<int> marked;
            for (std::size_t i = 0; i < wizard->historyList().size(); ++i)
                marked.push_back(wizard->historyList()[i].KUGIRI);
            return marked;
        };
        grid->selectCell(1, 3);
        QTest::keyClick(grid, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));
        EXPECT_TRUE(grid->lineMarked(3));
        EXPECT_TRUE(ruleShownAbove(grid, 3));
        EXPECT_FALSE(ruleShownAbove(grid, 4));
        QTest::keyClick(grid, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 0, 0}));
        EXPECT_FALSE(ruleShownAbove(grid, 3));
        // Also while a cell is being typed in, whose text stays as typed.
        grid->setFocus();
        test::TypeText(QStringLiteral("10"));
        ASSERT_NE(QApplication::focusWidget(), grid);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));
        EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("10"));
        test::PressKey(Qt::Key_Escape);
        QTest::keyClick(grid, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 0, 0}));

        // The first line starts the first transaction anyway.
        grid->selectCell(1, 1);
        QTest::keyClick(grid, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(pageMessages(), std::vector<QString>({QStringLiteral("最初の行には取引の区切りを付けられません。")}));
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 0, 0}));
        chooseMarkFromMenu(grid, QContextMenuEvent::Mouse, 1, false);

        grid->selectCell(1, 3);
        chooseMarkFromMenu(grid, QContextMenuEvent::Keyboard, 3, true);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));
        // Shift+F10 opens the same menu for the current row.
        const auto shiftF10 = [&] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); };
        pickMarkInMenu(shiftF10, true);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 0, 0}));
        pickMarkInMenu(shiftF10, true);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));
        chooseMarkFromMenu(grid, QContextMenuEvent::Mouse, 4, true);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 1}));
        chooseMarkFromMenu(grid, QContextMenuEvent::Mouse, 4, true);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));

        // The mark belongs to its row: a retyped amount keeps it, a deleted row above moves it up.
        test::ShowActive(wizard.get());
        grid->setFocus();
        grid->selectCell(2, 3);
        test::TypeText(QStringLiteral("1400000"));
        test::PressKey(Qt::Key_Tab);
        EXPECT_EQ(wizard->historyList()[2].KARIIRE, 1400000);
        EXPECT_EQ(wizard->historyList()[2].KUGIRI, 1);
        m_asker.answer(AskAnswer::Yes);
        test::ClickCell(grid, 1, 2, true);
        ASSERT_EQ(wizard->historyList().size(), 3u);
        EXPECT_EQ(marks(), std::vector<int>({0, 1, 0}));
        EXPECT_TRUE(grid->lineMarked(2));
        EXPECT_TRUE(ruleShownAbove(grid, 2));
        // A row typed in sorts in above it, unmarked; the mark goes down with its row.
        grid->selectCell(1, 4);
        typeRows({{"090901", "", "1000", ""}});
        ASSERT_EQ(wizard->historyList().size(), 4u);
        EXPECT_EQ(marks(), std::vector<int>({0, 0, 1, 0}));
        EXPECT_FALSE(grid->lineMarked(2));
        EXPECT_TRUE(grid->lineMarked(3));
        EXPECT_TRUE(ruleShownAbove(grid, 3));
        EXPECT_FALSE(ruleShownAbove(grid, 2));

        for (int i = 0; i < 4; ++i)
            next(*wizard);
        EXPECT_FALSE(wizard->isVisible());
    }
    const std::optional<StoredCase> stored = LoadCase(folder(), 12);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->history.size(), 4u);
    std::vector<std::pair<DayNumber, int>> storedMarks;
    for (const T_RIREKI_REC& row : stored->history)
        storedMarks.emplace_back(row.DATE, row.KUGIRI);
    EXPECT_EQ(storedMarks,
        (std::vector<std::pair<DayNumber, int>> {
            {day("2008-04-01"), 0}, {day("2009-09-01"), 0}, {day("2010-04-01"), 1}, {day("2011-04-01"), 0}}));

    auto wizard = toPage(12, "TabSheet4");
    EXPECT_TRUE(wizard->historyGrid()->lineMarked(3));
    EXPECT_FALSE(wizard->historyGrid()->lineMarked(2));
    EXPECT_TRUE(ruleShownAbove(wizard->historyGrid(), 3));
}

} // namespace
} // namespace rivola
