// The wizard on a database server that stops: the save fails with the server's message and the
// wizard keeps everything typed, to be saved once the server is back.
#include "tests/recalcui/wizardtest.h"

#include "recalcui/historygrid.h"
#include "recalcui/historygridmodel.h"
#include "tests/support/testserver.h"

#include <QLineEdit>

#include <algorithm>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::wizard;

// Copies each record out by index so that the history can be snapshotted and compared with ==
// later, after the failed save and after the reload.
std::vector<T_RIREKI_REC> rowsOf(const RirekiList& list)
{
    std::vector<T_RIREKI_REC> rows;
    for (std::size_t i = 0; i < list.size(); ++i)
        rows.push_back(list[i]);
    return rows;
}

// Every cell of the history grid as it shows them.
std::vector<QStringList> cellsOf(const HistoryGridModel& grid)
{
    // Reads row count and column count from the model on each call, so the snapshot covers every
    // line the grid shows, empty ones included, and a reset or reformatted grid makes the
    // comparison fail.
    std::vector<QStringList> cells;
    for (int line = 0; line < grid.rowCount(); ++line) {
        QStringList texts;
        for (int column = 0; column < grid.columnCount(); ++column)
            texts << grid.cell(line, column);
        cells.push_back(texts);
    }
    return cells;
}

class ServerWizardTest : public WizardTest {
protected:
    // Each test gets a fresh database on the test server; if none comes back, the assertion ends
    // the test and prints the reason it was given.
    void SetUp() override
    {
        WizardTest::SetUp();
        QString why;
        m_address = test::NewServerDatabase(&why);
        ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        // The tables are set up before the address is handed to SetDatabaseFolder, so the wizard
        // opens against a complete database.
        EnsureTables(m_address);
        SetDatabaseFolder(m_address);
    }
    // Runs even when the test body stops after CrashServer; an empty string from RestartServer
    // means the server came back, and anything else is printed as the failure.
    void TearDown() override
    {
        // Later tests of this process use the server again.
        EXPECT_EQ(test::RestartServer(), QString());
        WizardTest::TearDown();
    }

    // The one address used both by the wizard and by LoadCase when the saved case is read back.
    QString m_address;
};

TEST_F(ServerWizardTest, ASaveWhileTheServerIsStoppedKeepsTheWizardOpenWithItsTypedHistory)
{
    // The 0 passed here is the same key that LoadCase reads back at the end of the test.
    auto wizard = std::make_unique<CaseWizard>(0, WizardMode::New, m_address, recordErrors());
    ASSERT_TRUE(wizard->Open());
    test::ShowActive(wizard.get());
    child<QLineEdit>(wizard.get(), "LabeledEdit1")->setText(QStringLiteral("株式会社見本ローン"));
    click(wizard.get(), "RadioButton4");
    // From the start page, three steps reach the conditions page, where the typed 18 goes into the
    // focused field; a fourth step reaches the history page.
    next(*wizard);
    next(*wizard);
    next(*wizard);
    test::TypeText(QStringLiteral("18"));
    next(*wizard);
    typeRows({{"060310", "50000", "", ""}, {"060410", "", "1000", ""}, {"060510", "", "2000", ""}});
    // Snapshots taken while the server is still up, so the checks after the failed save prove that
    // nothing typed was lost.
    const std::vector<T_RIREKI_REC> typed = rowsOf(wizard->historyList());
    ASSERT_EQ(typed.size(), 3u);
    const std::vector<QStringList> shown = cellsOf(*wizard->historyGrid()->gridModel());
    // 50000 is shown grouped as "50,000", so this proves that the grid snapshot holds formatted
    // display text rather than an empty model.
    ASSERT_TRUE(std::any_of(
        shown.begin(), shown.end(), [](const QStringList& line) { return line.contains(QStringLiteral("50,000")); }));
    // History page, lender table, recalculation table, then ClaimPage, whose next step is the one
    // that writes the case.
    for (int i = 0; i < 3; ++i)
        next(*wizard);
    ASSERT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));

    // The server is stopped only now, so the failure falls on the save step and not on any earlier
    // page.
    ASSERT_TRUE(test::CrashServer());
    next(*wizard);
    // Exactly one message is expected, naming this test's server address and the table the write
    // stopped at.
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors.front(),
        QStringLiteral("データベースサーバー '%1' に接続できません（テーブル 'SinseiT13'）").arg(m_address));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(pageName(*wizard), QStringLiteral("ClaimPage"));
    // All three views (the record list, the grid text and the name field) must equal their
    // snapshots.
    EXPECT_EQ(rowsOf(wizard->historyList()), typed);
    EXPECT_EQ(cellsOf(*wizard->historyGrid()->gridModel()), shown);
    EXPECT_EQ(child<QLineEdit>(wizard.get(), "LabeledEdit1")->text(), QStringLiteral("株式会社見本ローン"));

    // Back up, the server takes the same case, whole.
    ASSERT_EQ(test::RestartServer(), QString());
    // The same wizard object is saved again with one step; the error count staying at 1 shows the
    // retry raised nothing new.
    next(*wizard);
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_FALSE(wizard->isVisible());
    // Only date, borrowing and repayment are compared per row; the index is streamed so a failure
    // names the row.
    const std::optional<StoredCase> stored = LoadCase(m_address, 0);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes.GYOSYA_NAME, "株式会社見本ローン");
    ASSERT_EQ(stored->history.size(), typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(stored->history[i].DATE, typed[i].DATE) << i;
        EXPECT_EQ(stored->history[i].KARIIRE, typed[i].KARIIRE) << i;
        EXPECT_EQ(stored->history[i].HENSAI, typed[i].HENSAI) << i;
    }
}

} // namespace
} // namespace rivola
