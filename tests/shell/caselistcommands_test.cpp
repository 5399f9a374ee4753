// Case duplication driven from the case list window's menu, on a real database folder and on a
// database server.
#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "tests/shell/caselistfixture.h"
#include "tests/support/scriptedasker.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace rivola {
namespace {

// Matched exactly against the menu item's caption, with its accelerator marker.
const QString kDuplicate = QStringLiteral("データの複製を作る(&C)");

class CaseDuplicationCommandTest : public test::StoreCaseListFixture {
protected:
    void storeCase(int seq, const char* creditor, const char* debtor, int rows)
    {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = creditor;
        attributes.NAME = debtor;
        attributes.RIRITSU = 29.2;
        std::vector<T_RIREKI_REC> history;
        for (int i = 0; i < rows; ++i)
            history.push_back({38000 + i * 31, i, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000 + i, 180000});
        SaveCase(database(), attributes, history);
    }
    std::vector<QString> messages(const test::ScriptedAsker& asker) const { return asker.texts(); }
};

// What only a folder has: its files, changed behind the table layer's back.
class FolderCaseDuplicationCommandTest : public CaseDuplicationCommandTest { };

INSTANTIATE_TEST_SUITE_P(
    Stores, CaseDuplicationCommandTest, ::testing::Values(Store::Folder, Store::Server), StoreName);
INSTANTIATE_TEST_SUITE_P(Folder, FolderCaseDuplicationCommandTest, ::testing::Values(Store::Folder), StoreName);

TEST_P(CaseDuplicationCommandTest, TheCopyIsListedUnderTheNextNumberAndACopyOfACopyAgain)
{
    storeCase(2, "サンプル信販", "山田太郎", 25);
    storeCase(7, "テスト金融", "", 3);
    test::ScriptedAsker asker;
    ASSERT_EQ(
        lines(), (QStringList {QStringLiteral("サンプル信販|山田太郎|25"), QStringLiteral("テスト金融|未入力|3")}));

    // With two lines selected, the first one is copied.
    selectLines({1, 0});
    runMenuItem(kDuplicate);
    ASSERT_EQ(asker.shown().size(), 1u);
    // An information box: its caption is 情報, not an empty or bare program name.
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(AskCaption(asker.shown()[0].kind), QStringLiteral("情報"));
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("複製完了！"));
    EXPECT_EQ(lines(),
        (QStringList {QStringLiteral("サンプル信販|山田太郎|25"), QStringLiteral("テスト金融|未入力|3"),
            QStringLiteral("サンプル信販(コピー)|山田太郎(コピー)|25")}));
    // The copy takes the number after the largest one in use: 7 + 1 = 8.
    EXPECT_EQ(window().CaseNumberAt(2), 8);
    const std::optional<StoredCase> source = LoadCase(database(), 2);
    const std::optional<StoredCase> copy = LoadCase(database(), 8);
    ASSERT_TRUE(source && copy);
    // The whole history is compared, row by row.
    EXPECT_EQ(copy->history, source->history);

    selectLines({2});
    runMenuItem(kDuplicate);
    EXPECT_EQ(lines().value(3), QStringLiteral("サンプル信販(コピー)(コピー)|山田太郎(コピー)(コピー)|25"));
    // A copy of the copy goes on from 8 to 9, and its names get a second (コピー).
    EXPECT_EQ(window().CaseNumberAt(3), 9);
    EXPECT_EQ(asker.shown().size(), 2u);
    // No error was reported by either copy.
    EXPECT_EQ(reported, QStringList());
}

TEST_P(CaseDuplicationCommandTest, WithoutASelectionNothingHappens)
{
    storeCase(0, "サンプル信販", "山田太郎", 1);
    test::ScriptedAsker asker;
    // No line is selected, so the command has nothing to copy.
    window().listView()->clearSelection();
    runMenuItem(kDuplicate);
    EXPECT_TRUE(asker.shown().empty());
    // Still only the one case: no copy was made.
    EXPECT_EQ(ListCases(database()).size(), 1u);
}

TEST_P(FolderCaseDuplicationCommandTest, AnEngineErrorIsReportedNeverAnnouncedAndLeavesNoCopy)
{
    storeCase(0, "サンプル信販", "山田太郎", 10);
    // The storage refuses the copy's fifth history row, after its case row went in.
    sqlite3* db = nullptr;
    // Opens the folder's SinseiT32.dat directly, beneath the table layer.
    ASSERT_EQ(sqlite3_open((database() + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
    // Case 1 is the copy's number (largest 0 + 1); the trigger aborts its history row SEQNO 4,
    // after the case row and rows 0 to 3 were written.
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TRIGGER refuse BEFORE INSERT ON records WHEN new.SEQ = 1 AND new.SEQNO = 4 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    test::ScriptedAsker asker;
    selectLines({0});
    runMenuItem(kDuplicate);
    EXPECT_TRUE(asker.shown().empty()) << asker.shown()[0].text.toStdString();
    ASSERT_EQ(reported.size(), 1);
    // The reported error names the table file that refused the row.
    EXPECT_TRUE(reported[0].contains(QStringLiteral("SinseiT32"))) << reported[0].toStdString();
    EXPECT_EQ(lines(), QStringList {QStringLiteral("サンプル信販|山田太郎|10")});
    // LoadCase finds no case 1, so the case row written before the refusal does not remain.
    EXPECT_FALSE(LoadCase(database(), 1).has_value());
}

TEST_P(CaseDuplicationCommandTest, ACaseDeletedByAnotherPcStillHasItsRowsCopiedAndTheListIsRebuilt)
{
    storeCase(3, "サンプル信販", "山田太郎", 0);
    storeCase(5, "テスト金融", "佐藤花子", 4);
    // Builds the window now, so its list still holds case 5.
    window();
    // Another PC deletes the case row of case 5 only, while this window still lists it.
    {
        CaseTables tables(database());
        // Only the case row is deleted; the four history rows of case 5 stay.
        ASSERT_TRUE(tables.cases.findKey({CaseCode, 5}));
        tables.cases.deleteRecord();
    }
    test::ScriptedAsker asker;
    selectLines({1});
    runMenuItem(kDuplicate);
    EXPECT_EQ(messages(asker), std::vector<QString> {QStringLiteral("複製完了！")});
    // The list is read again: no line for case 5, and none for its copy.
    EXPECT_EQ(lines(), QStringList {QStringLiteral("サンプル信販|山田太郎|0")});
    CaseTables tables(database());
    // The copy took number 4, one after case 3, the largest case row left; all four history rows
    // were copied.
    tables.rows.setRange({CaseCode, 4});
    EXPECT_EQ(tables.rows.recordCount(), 4);
}

} // namespace
} // namespace rivola
