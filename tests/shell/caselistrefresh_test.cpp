// The case list reads the database again for what other PCs did: on F5, on its menu item, when
// its window becomes active again and when a wizard closes.
#include "db/casestore.h"
#include "recalcui/casewizard.h"
#include "tests/shell/caselistfixture.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace rivola {
namespace {

class CaseListRefreshTest : public test::StoreCaseListFixture {
protected:
    // Stores a case as another PC would, straight into the shared folder.
    void storeCase(int seq, const QString& creditor, const QString& debtor, int rows)
    {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = creditor.toStdString();
        attributes.NAME = debtor.toStdString();
        std::vector<T_RIREKI_REC> history;
        for (int i = 0; i < rows; ++i)
            history.push_back({38000 + i * 31, i, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000, 180000});
        SaveCase(database(), attributes, history);
    }
    std::set<int> selectedCases()
    {
        std::set<int> cases;
        for (const QModelIndex& line : window().listView()->selectionModel()->selectedRows())
            cases.insert(window().CaseNumberAt(line.row()));
        return cases;
    }
    int lineOf(int seq)
    {
        for (int row = 0; row < window().listView()->rowCount(); ++row)
            if (window().CaseNumberAt(row) == seq)
                return row;
        return -1;
    }
};

TEST_P(CaseListRefreshTest, EachWayOfRefreshingShowsOtherPcsWorkAndKeepsSelectionAndScrollPosition)
{
    enum class Way { F5, MenuItem, Activation };
    for (const Way way : {Way::F5, Way::MenuItem, Way::Activation}) {
        SCOPED_TRACE(static_cast<int>(way));
        DeleteCases(database(), [&] {
            std::vector<std::int32_t> all;
            for (const CaseListEntry& line : ListCases(database()))
                all.push_back(line.SEQ);
            return all;
        }());
        for (int seq = 0; seq < 120; ++seq)
            storeCase(seq, QStringLiteral("テスト金融%1").arg(seq), QStringLiteral("債務者%1").arg(seq), 2);
        window().FillCaseList();
        window().resize(window().width(), 300);
        QTableWidget* list = window().listView();
        selectLines({40, 90});
        list->setCurrentCell(90, 0, QItemSelectionModel::NoUpdate);
        list->verticalScrollBar()->setValue(30);
        ASSERT_EQ(list->verticalScrollBar()->value(), 30);

        // Another window has the focus while other PCs work.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        QApplication::processEvents();
        ASSERT_FALSE(window().isActiveWindow());
        ASSERT_EQ(list->rowCount(), 120);

        DeleteCase(database(), 40); // selected, gone
        DeleteCase(database(), 5); // above the lines shown
        storeCase(90, QStringLiteral("テスト金融90"), QStringLiteral("変更された債務者"), 7);
        storeCase(120, QStringLiteral("新しい金融"), QString(), 1);
        QApplication::processEvents();
        ASSERT_EQ(list->rowCount(), 120) << "the list changed before it was asked to";

        switch (way) {
        case Way::F5:
            window().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
            QApplication::processEvents();
            // The activation refreshed the list already (tried on its own below); F5 reads it again.
            list->setFocus();
            storeCase(121, QStringLiteral("F5で見える金融"), QString(), 1);
            QTest::keyClick(list, Qt::Key_F5);
            EXPECT_EQ(lineOf(121), 119);
            break;
        case Way::MenuItem:
            runMenuItem(QStringLiteral("最新の情報に更新(&R)"));
            break;
        case Way::Activation:
            window().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
            QApplication::processEvents();
            break;
        }

        EXPECT_EQ(lineOf(40), -1);
        EXPECT_EQ(lineOf(5), -1);
        ASSERT_GE(lineOf(120), 0);
        EXPECT_EQ(list->item(lineOf(120), 1)->text(), QStringLiteral("未入力"));
        EXPECT_EQ(list->item(lineOf(90), 1)->text(), QStringLiteral("変更された債務者"));
        EXPECT_EQ(list->item(lineOf(90), 2)->text(), QStringLiteral("7"));
        EXPECT_EQ(selectedCases(), std::set<int> {90});
        EXPECT_EQ(window().CaseNumberAt(list->currentRow()), 90);
        EXPECT_EQ(list->verticalScrollBar()->value(), 30);
        // The buttons follow the selection that is left.
        EXPECT_TRUE(window().findChild<QWidget*>(QStringLiteral("UpBtn1"))->isEnabled());
        EXPECT_EQ(reported, QStringList());
    }
}

TEST_P(CaseListRefreshTest, ClosingAWizardShowsWhatOtherPcsDidMeanwhile)
{
    storeCase(0, QStringLiteral("テスト金融"), QStringLiteral("山田太郎"), 3);
    storeCase(1, QStringLiteral("サンプル信販"), QStringLiteral("佐藤花子"), 2);
    selectLines({0});
    // While the wizard shows case 0, another PC adds a case and deletes case 1; the wizard is
    // then left without saving.
    onModal<CaseWizard>([&](CaseWizard&) {
        storeCase(2, QStringLiteral("見本クレジット"), QStringLiteral("鈴木一郎"), 5);
        DeleteCase(database(), 1);
    });
    window().AddBtn1Click(static_cast<int>(WizardMode::Reference));
    EXPECT_EQ(
        lines(), (QStringList {QStringLiteral("テスト金融|山田太郎|3"), QStringLiteral("見本クレジット|鈴木一郎|5")}));
    EXPECT_EQ(selectedCases(), std::set<int> {0});
    EXPECT_EQ(reported, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Stores, CaseListRefreshTest, ::testing::Values(Store::Folder, Store::Server), StoreName);

} // namespace
} // namespace rivola
