// Leaving the wizard's history page, offscreen: the cell being typed in becomes part of the
// history by the grid's own rules, and the periods across a leap year are named once.
#include "tests/recalcui/wizardtest.h"

#include "recalcui/historygrid.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace rivola {
namespace {

using namespace test::wizard;
using test::Row;

class HistoryPageTest : public StandaloneWizardTest {
protected:
    // A new case at 18 % on the history page, the cursor on line 1's date.
    std::unique_ptr<CaseWizard> openNewOnHistoryPage()
    {
        auto wizard = open(20, WizardMode::New);
        next(*wizard);
        next(*wizard);
        next(*wizard);
        test::TypeText(QStringLiteral("18"));
        next(*wizard);
        EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
        return wizard;
    }
};

struct WayOut {
    const char* what;
    std::function<void(CaseWizard&)> leave;
    const char* pageAfter;
};

// Alt and the button's mnemonic, as the user presses it; the button clicks itself a moment later.
void AltKey(CaseWizard& wizard, const char* button, Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    auto* pressed = child<QPushButton>(&wizard, button);
    EXPECT_TRUE(QTest::qWaitFor([pressed] { return !pressed->isDown(); }));
}

// Clicks move the focus out of the open cell editor (which writes its text into the cell); the
// Alt keys leave the editor open.
const WayOut kWaysOut[] = {
    {"次へ clicked", [](CaseWizard& wizard) { next(wizard); }, "TabSheet5"},
    {"Alt+N", [](CaseWizard& wizard) { AltKey(wizard, "NextBtn", Qt::Key_N); }, "TabSheet5"},
    {"戻る clicked", [](CaseWizard& wizard) { click(&wizard, "PriorBtn"); }, "TabSheet3"},
    {"Alt+B", [](CaseWizard& wizard) { AltKey(wizard, "PriorBtn", Qt::Key_B); }, "TabSheet3"},
};

TEST_F(HistoryPageTest, EveryWayOutCommitsTheCellBeingTyped)
{
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.what);
        auto wizard = openNewOnHistoryPage();
        // A date, Tab, Tab, a repayment, and no Tab or Enter after it.
        test::TypeText(QStringLiteral("060310"));
        test::PressKey(Qt::Key_Tab);
        test::PressKey(Qt::Key_Tab);
        test::TypeText(QStringLiteral("5000"));
        way.leave(*wizard);
        EXPECT_EQ(pageName(*wizard), QString::fromUtf8(way.pageAfter));
        ASSERT_EQ(wizard->historyList().size(), 1u);
        EXPECT_EQ(wizard->historyList()[0], Row(2006, 3, 10, 0, 5000, 180000, 1));
        EXPECT_TRUE(m_asker.shown().empty());
    }
}

TEST_F(HistoryPageTest, ANewLineAndAChangedRowAreBothTakenOnLeaving)
{
    const std::vector<T_RIREKI_REC> stored {Row(2006, 3, 10, 500000, 0, 150005, 0),
        Row(2006, 4, 10, 0, 20000, 150005, 1), Row(2006, 5, 10, 0, 20000, 150005, 2)};
    CaseAttributes attributes;
    attributes.SEQ = 21;
    attributes.RIRITSU = 15.0005;
    SaveCase(folder(), attributes, stored);
    struct Case {
        const char* what;
        int line, column;
        const char* typed;
        std::vector<T_RIREKI_REC> expected;
    } const cases[] = {
        // The rate shown with three decimals is not read back into rows the user left alone.
        {"a row only visited", 2, 3, "", stored},
        // A line typed on is read whole, as a Tab would read it: its rate as shown.
        {"a repayment typed over", 2, 3, "25000", {stored[0], Row(2006, 4, 10, 0, 25000, 150010, 1), stored[2]}},
        {"a date typed on the first empty line", 4, 1, "060610",
            {stored[0], stored[1], stored[2], Row(2006, 6, 10, 0, 0, 150010, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto wizard = open(21, WizardMode::Change);
        for (int page = 0; page < 4; ++page)
            next(*wizard);
        ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
        wizard->historyGrid()->selectCell(c.column, c.line);
        test::TypeText(QString::fromLatin1(c.typed));
        next(*wizard);
        EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet5"));
        std::vector<T_RIREKI_REC> rows;
        for (std::size_t i = 0; i < wizard->historyList().size(); ++i)
            rows.push_back(wizard->historyList()[i]);
        EXPECT_EQ(rows, c.expected);
    }
}

TEST_F(HistoryPageTest, ARefusedCellKeepsThePageWithTheGridsMessage)
{
    struct Case {
        const char* what;
        std::vector<const char*> cells; // typed from line 1's date on, Tab between them
        const char* message;
        int refusedColumn;
    } const cases[] = {
        {"impossible date", {"990230"}, "日付が不正です。", 1},
        {"borrowing with a decimal point", {"060310", "1000.5"}, "金額が不正です。", 2},
    };
    for (const Case& c : cases) {
        for (const WayOut& way : kWaysOut) {
            SCOPED_TRACE(std::string(c.what) + " / " + way.what);
            auto wizard = openNewOnHistoryPage();
            const std::size_t shownBefore = m_asker.shown().size();
            for (std::size_t i = 0; i < c.cells.size(); ++i) {
                if (i > 0)
                    test::PressKey(Qt::Key_Tab);
                test::TypeText(QString::fromLatin1(c.cells[i]));
            }
            way.leave(*wizard);
            EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
            ASSERT_EQ(m_asker.shown().size(), shownBefore + 1);
            EXPECT_EQ(m_asker.shown().back().text, QString::fromUtf8(c.message));
            EXPECT_EQ(m_asker.shown().back().kind, AskKind::Error);
            // The cursor is on the refused cell and the grid takes the next keys.
            EXPECT_EQ(wizard->historyGrid()->currentIndex().column(), c.refusedColumn);
            EXPECT_EQ(QApplication::focusWidget(), wizard->historyGrid());
        }
    }
}

TEST_F(HistoryPageTest, LeapYearPeriodsAreNamedInOneMessageWhenThePageIsLeft)
{
    auto wizard = openNewOnHistoryPage();
    // Twelve rows across five year ends next to a leap year (2008, 2012, 2016) and two that are not.
    typeRows({{"071220", "100000", "", ""}, {"080110", "", "1000", ""}, {"081220", "", "1000", ""},
        {"090110", "", "1000", ""}, {"110610", "", "1000", ""}, {"111220", "", "1000", ""}, {"120110", "", "1000", ""},
        {"121220", "", "1000", ""}, {"130110", "", "1000", ""}, {"150610", "", "1000", ""}, {"151220", "", "1000", ""},
        {"160110", "", "2000", ""}});
    // Typing is never interrupted: every row is there as typed, and nothing was shown.
    EXPECT_TRUE(m_asker.shown().empty());
    ASSERT_EQ(wizard->historyList().size(), 12u);
    EXPECT_EQ(wizard->historyList()[11], Row(2016, 1, 10, 0, 2000, 180000, 12));

    const QString expected = QStringLiteral("閏年をまたぐ期間があります。\r\n【07/12/20～08/01/10】\r\n"
                                            "【08/12/20～09/01/10】\r\n【11/12/20～12/01/10】\r\n"
                                            "【12/12/20～13/01/10】\r\n【15/12/20～16/01/10】");
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet5"));
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text, expected);
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Plain);

    // Back on the page, a new period is named alone when the page is left again, whichever way.
    click(wizard.get(), "PriorBtn");
    ASSERT_EQ(pageName(*wizard), QStringLiteral("TabSheet4"));
    wizard->historyGrid()->setFocus();
    wizard->historyGrid()->selectCell(1, 13);
    typeRows({{"200110", "", "1000", ""}});
    click(wizard.get(), "PriorBtn");
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet3"));
    const std::vector<QString> both {
        expected, QStringLiteral("閏年をまたぐ期間があります。\r\n【16/01/10～20/01/10】")};
    EXPECT_EQ(m_asker.texts(), both);
    // Reported periods are not named again.
    next(*wizard);
    next(*wizard);
    EXPECT_EQ(pageName(*wizard), QStringLiteral("TabSheet5"));
    EXPECT_EQ(m_asker.texts(), both);
}

} // namespace
} // namespace rivola
