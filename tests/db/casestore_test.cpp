/*
 * Exercises the case store's save, load, list and delete functions end to end, once on a temporary
 * folder and once on a fresh server database. Each test starts in SetUp from empty case and
 * history tables made by EnsureTables, then saves through the store and checks the results through
 * the store or through the table layer directly. fillCases writes many cases straight into the
 * tables in one transaction, and listedCases reads them back through ListCases while checking each
 * case's row count. refuseDeletingRowsOf plants an SQLite trigger in the history file so that a
 * deletion fails part way. The tests that do this, or that change files on disk, run only in the
 * folder suite.
 */
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <numeric>

namespace rivola {
namespace {

// Runs once on a temporary folder and once on a new database of the tests' own server.
class CaseStoreTest : public ::testing::TestWithParam<Store> {
protected:
    // Settings are reset before a server database is made, and the tables are ensured last, so
    // every test begins with empty tables at location().
    void SetUp() override
    {
        // Checked for both stores, because the folder-only tests and refuseDeletingRowsOf use
        // folder() even though server runs never hand it to the store.
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        if (GetParam() == Store::Server) {
            QString why;
            // An empty address means no database could be made, and why then holds the reason
            // shown by the assertion.
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
        // The store never creates missing tables (AFolderWithoutTablesIsRefusedAndNeverCreated
        // relies on this), so they must exist before any test saves.
        EnsureTables(location());
    }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // The database the test works on: the folder, or the server's address.
    QString location() const { return GetParam() == Store::Server ? m_address : folder(); }

    // Gives most attributes a non-default value, including multi-byte names and a CR LF inside the
    // remarks, so a round trip compares real data in almost every field.
    static CaseAttributes fullCase(int seq)
    {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        attributes.GYOSYA_NAME = "株式会社サンプル信販";
        attributes.NAME = "山田太郎";
        attributes.BIKO = "備考\r\n二行目";
        attributes.START_DAY = 38000;
        attributes.KEISAN_KIND = 5;
        attributes.RIRITSU = 29.2;
        attributes.KABARAI_RIRITSU = 5;
        attributes.START_KARI = 1234567;
        attributes.HIKI_RIRITU = 500000;
        attributes.SYONITI_UMU = false;
        attributes.SEISAN_KIND = 1;
        attributes.CHECKBOX = 1;
        attributes.KABARAI_HOUTEI = 1;
        attributes.BUNDAN = 1;
        attributes.SEIKYU_DAY = 46372;
        attributes.SITTA_DAY = 45000;
        attributes.SAIKOKU_DAY = 46000;
        return attributes;
    }

    // Cases 0 .. count-1 with 1 + SEQ % 3 history rows each, written in one go.
    void fillCases(int count)
    {
        CaseTables tables(location());
        // One transaction for all cases and rows keeps the 1300-case fill to a single commit, made
        // only at the end.
        Transaction transaction(tables.database);
        for (int seq = 0; seq < count; ++seq) {
            tables.cases.append();
            tables.cases.setInteger(QStringLiteral("CODE"), CaseCode);
            tables.cases.setInteger(QStringLiteral("SEQ"), seq);
            tables.cases.post();
            // seq % 3 is 0, 1 or 2, so each case gets one to three rows: seq 5 gives 5 % 3 = 2 and
            // the rows SEQNO 0, 1 and 2.
            for (int seqno = 0; seqno <= seq % 3; ++seqno) {
                tables.rows.append();
                tables.rows.setInteger(QStringLiteral("CODE"), CaseCode);
                tables.rows.setInteger(QStringLiteral("SEQ"), seq);
                tables.rows.setInteger(QStringLiteral("SEQNO"), seqno);
                tables.rows.post();
            }
        }
        transaction.commit();
    }

    // The numbers of the listed cases; each must still have the rows fillCases gave it.
    std::vector<int> listedCases() const
    {
        std::vector<int> seqs;
        for (const CaseListEntry& entry : ListCases(location())) {
            // EXPECT rather than ASSERT because the function returns a value; a wrong count
            // reports its SEQ and the listing goes on.
            EXPECT_EQ(entry.rows, 1 + entry.SEQ % 3) << entry.SEQ;
            seqs.push_back(entry.SEQ);
        }
        return seqs;
    }

    // Makes every deletion of a history row of case seq fail, as a damaged page or a refused
    // write would, after its case row has already gone in the same transaction.
    void refuseDeletingRowsOf(int seq)
    {
        sqlite3* db = nullptr;
        // Opens the history table's file through SQLite itself, bypassing the table layer, so this
        // works only on the folder store.
        ASSERT_EQ(sqlite3_open((folder() + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
        // The BEFORE DELETE trigger aborts the deleting statement for any row of case seq, which
        // the store reports as an EngineError.
        const QByteArray sql = QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON records WHEN old.SEQ = %1 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(seq)
                                   .toUtf8();
        char* message = nullptr;
        const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
        // The message is copied before sqlite3_free, and the handle is closed before the
        // assertion, because a failing ASSERT returns from the function at once.
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << text;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Stays empty on folder runs.
    QString m_address;
};

// What only a folder has: its files, changed behind the table layer's back.
class FolderCaseStoreTest : public CaseStoreTest { };

INSTANTIATE_TEST_SUITE_P(Stores, CaseStoreTest, ::testing::Values(Store::Folder, Store::Server), StoreName);
// A second suite that is instantiated only for the folder store.
INSTANTIATE_TEST_SUITE_P(Folder, FolderCaseStoreTest, ::testing::Values(Store::Folder), StoreName);

TEST_P(CaseStoreTest, ASavedCaseLoadsBackAsItWasWithRowsRenumbered)
{
    const CaseAttributes attributes = fullCase(3);
    // SEQNO of rows typed into the grid is their input order; a save renumbers them in list order.
    const std::vector<T_RIREKI_REC> history = {
        {38000, 7, 500000, 0, 180000}, {38000, 2, 0, 20000, 180000}, {38031, 9, 0, 20000, 292000},
        {38062, 1, 100000, 15000, 150000, 1}, // a new transaction starts here
    };
    // The four rows carry SEQNO 7, 2, 9 and 1; after the save, their list order decides their
    // numbers.
    SaveCase(location(), attributes, history);

    const std::optional<StoredCase> loaded = LoadCase(location(), 3);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->attributes, attributes);
    ASSERT_EQ(loaded->history.size(), history.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        T_RIREKI_REC expected = history[i];
        // Row i is expected back in list position i with SEQNO i, and every other field as given.
        expected.SEQNO = static_cast<std::int32_t>(i);
        EXPECT_EQ(loaded->history[i], expected) << i;
    }
    // A missing case loads as an empty optional, not as an exception.
    EXPECT_FALSE(LoadCase(location(), 4).has_value());

    // Stored as the tables say: rates as percent, the two balances written 0.
    Database database(location());
    Table cases(database, TableName::SinseiT13());
    Table rows(database, TableName::SinseiT32());
    cases.open();
    rows.open();
    // The raw key is the code 9999 followed by SEQ.
    ASSERT_TRUE(cases.findKey({9999, 3}));
    EXPECT_EQ(cases.asInteger(QStringLiteral("NOW_ZAN")), 0);
    EXPECT_EQ(cases.asInteger(QStringLiteral("HIKINAOSIGO_ZAN")), 0);
    // A zero balance must be stored as 0, not left null.
    EXPECT_FALSE(cases.isNull(QStringLiteral("NOW_ZAN")));
    ASSERT_TRUE(rows.findKey({9999, 3, 0}));
    // The stored rate of the first row is 18.0 percent.
    EXPECT_EQ(rows.asFloat(QStringLiteral("RIRITSU")), 18.0);
}

TEST_P(CaseStoreTest, ASecondSaveReplacesTheRowsAndLeavesOtherCasesAlone)
{
    SaveCase(location(), test::VersionedAttributes(1, 1), test::VersionedHistory(10, 1));
    SaveCase(location(), test::VersionedAttributes(2, 1), test::VersionedHistory(10, 1));
    CaseAttributes changed = test::VersionedAttributes(1, 2);
    // An emptied name must reach the stored row rather than keep the old name.
    changed.NAME.clear();
    SaveCase(location(), changed, {{40000, 0, 5, 0, 200000}});

    const std::optional<StoredCase> first = LoadCase(location(), 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->attributes, changed);
    ASSERT_EQ(first->history.size(), 1u);
    EXPECT_EQ(first->history[0], (T_RIREKI_REC {40000, 0, 5, 0, 200000}));
    const std::optional<StoredCase> second = LoadCase(location(), 2);
    ASSERT_TRUE(second.has_value());
    // Case 2's rows are counted to show that saving case 1 did not touch them.
    EXPECT_EQ(second->history.size(), test::VersionedHistory(10, 1).size());

    SaveCase(location(), changed, {});
    // A save with no rows keeps the case but removes all of its history rows.
    EXPECT_TRUE(LoadCase(location(), 1)->history.empty());
}

TEST_P(CaseStoreTest, TheListGivesNumbersNamesAndRowCountsInOrder)
{
    EXPECT_EQ(ListCases(location()), std::vector<CaseListEntry> {});
    // On an empty store, NextNewCaseNumber gives 0.
    EXPECT_EQ(NextNewCaseNumber(ListCases(location())), 0);

    // Default attributes with only SEQ set; such a case lists with null names and zero rows.
    CaseAttributes unnamed;
    unnamed.SEQ = 5;
    SaveCase(location(), unnamed, {});
    SaveCase(location(), fullCase(0), std::vector<T_RIREKI_REC>(1234, T_RIREKI_REC {38000, 0, 0, 1000, 180000}));
    // VersionedHistory(3, 1) holds four rows, as the expected list shows.
    SaveCase(location(), test::VersionedAttributes(2, 1), test::VersionedHistory(3, 1));

    // The saves came in the order 5, 0, 2, but the list is sorted by ascending SEQ.
    const std::vector<CaseListEntry> expected = {
        {0, QStringLiteral("株式会社サンプル信販"), QStringLiteral("山田太郎"), 1234},
        {2, QStringLiteral("creditor 2"), QStringLiteral("debtor v1"), 4},
        {5, QString(), QString(), 0},
    };
    EXPECT_EQ(ListCases(location()), expected);
    // The next number is 6, one above the highest, even though 1 is free.
    EXPECT_EQ(NextNewCaseNumber(ListCases(location())), 6);

    DeleteCase(location(), 0);
    const std::vector<CaseListEntry> afterDelete = {expected[1], expected[2]};
    EXPECT_EQ(ListCases(location()), afterDelete);
    EXPECT_FALSE(LoadCase(location(), 0).has_value());
    Database database(location());
    Table rows(database, TableName::SinseiT32());
    rows.open();
    rows.setRange({9999, 0});
    // The range over code 9999 and SEQ 0 is empty, so DeleteCase also removed case 0's rows.
    EXPECT_EQ(rows.recordCount(), 0);
    rows.cancelRange();
    // The four rows left are case 2's, because case 5 has none.
    EXPECT_EQ(rows.recordCount(), 4);
}

// A new case takes the next free number of the table as it is at the save, never one the
// caller's list suggests.
TEST_P(CaseStoreTest, ANewCaseTakesTheNextFreeNumberAtTheSave)
{
    // The SEQ of 40 in the attributes is ignored; an empty table yields 0.
    EXPECT_EQ(SaveNewCase(location(), test::VersionedAttributes(40, 1), test::VersionedHistory(3, 1)), 0);
    SaveCase(location(), test::VersionedAttributes(7, 2), test::VersionedHistory(3, 2));
    // After case 7 exists, the next free number is 8, the highest plus one.
    EXPECT_EQ(SaveNewCase(location(), test::VersionedAttributes(0, 3), test::VersionedHistory(3, 3)), 8);
    const std::optional<StoredCase> stored = LoadCase(location(), 8);
    ASSERT_TRUE(stored.has_value());
    // START_KARI carries the version that VersionedAttributes was given, which tells the saves
    // apart.
    EXPECT_EQ(stored->attributes.START_KARI, 3);
    EXPECT_EQ(stored->history, test::VersionedHistory(3, 3));
    EXPECT_EQ(LoadCase(location(), 0)->attributes.START_KARI, 1) << "the earlier new case is untouched";
}

// A loaded case is stored only while the stored one is still as it was loaded.
TEST_P(CaseStoreTest, ASaveOfALoadedCaseStopsWhenAnotherSaveChangedOrDeletedIt)
{
    // meanwhile runs between the load and the conditional save and stands in for another program's
    // save.
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        SaveCheck outcome;
    } cases[] = {
        {"unchanged", [] {}, SaveCheck::Saved},
        {"saved again as it was",
            [this] { SaveCase(location(), test::VersionedAttributes(1, 1), test::VersionedHistory(3, 1)); },
            SaveCheck::Saved},
        {"a row added",
            [this] {
                auto rows = test::VersionedHistory(3, 1);
                rows.push_back(rows.back());
                SaveCase(location(), test::VersionedAttributes(1, 1), rows);
            },
            SaveCheck::ChangedElsewhere},
        {"the remarks changed",
            [this] {
                CaseAttributes changed = test::VersionedAttributes(1, 1);
                changed.BIKO = "他の担当者のメモ";
                SaveCase(location(), changed, test::VersionedHistory(3, 1));
            },
            SaveCheck::ChangedElsewhere},
        {"deleted", [this] { DeleteCase(location(), 1); }, SaveCheck::DeletedElsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first restores version 1, which undoes the version-2 save of the round
        // before.
        SaveCase(location(), test::VersionedAttributes(1, 1), test::VersionedHistory(3, 1));
        const std::optional<StoredCase> loaded = LoadCase(location(), 1);
        ASSERT_TRUE(loaded.has_value());
        c.meanwhile();
        // Snapshot taken after meanwhile; a refused save must leave exactly this state.
        const std::optional<StoredCase> before = LoadCase(location(), 1);
        EXPECT_EQ(
            SaveCaseIfUnchanged(location(), test::VersionedAttributes(1, 2), test::VersionedHistory(3, 2), *loaded),
            c.outcome);
        const std::optional<StoredCase> after = LoadCase(location(), 1);
        if (c.outcome == SaveCheck::Saved) {
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(after->history, test::VersionedHistory(3, 2));
        } else {
            EXPECT_EQ(after.has_value(), before.has_value()) << "nothing stored";
            if (after && before) {
                EXPECT_EQ(after->attributes, before->attributes);
                EXPECT_EQ(after->history, before->history);
            }
        }
    }
}

TEST_P(CaseStoreTest, ManyCasesAreDeletedInBatchesWithTheirRows)
{
    fillCases(1300);
    // Every case but the first and the last hundred, in descending order.
    std::vector<std::int32_t> seqs(1100);
    // Filling through reverse iterators from 100 gives seqs[0] = 1199 down to seqs[1099] = 100, so
    // the list arrives in descending order.
    std::iota(seqs.rbegin(), seqs.rend(), 100);
    std::vector<std::size_t> reported;
    // The callback receives the running count of deleted cases after each commit.
    DeleteCases(location(), seqs, [&reported](std::size_t deleted) { reported.push_back(deleted); });

    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), seqs.size());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Fewer reports than cases means several cases were committed together.
    EXPECT_LT(reported.size(), seqs.size()) << "one commit per case";
    // What remains is 0 to 99 followed by 1200 to 1299.
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.begin() + 100, 0);
    std::iota(expected.begin() + 100, expected.end(), 1200);
    EXPECT_EQ(listedCases(), expected);
    Database database(location());
    Table rows(database, TableName::SinseiT32());
    rows.open();
    // Each group of one hundred cases, from 0 and from 1200, has 34 cases with SEQ % 3 = 0, 33
    // with 1 and 33 with 2, so 199 rows per group and 398 in all.
    EXPECT_EQ(rows.recordCount(), 2 * (34 * 1 + 33 * 2 + 33 * 3)); // 1 + SEQ % 3 rows for each case left
}

TEST_P(FolderCaseStoreTest, ADeletionFailingPartWayKeepsTheFailingCaseAndTheRest)
{
    // The failing case at the start, inside, at the start and at the end of a batch of a long list.
    for (const int failing : {0, 1, 777, 500, 1199}) {
        SCOPED_TRACE(failing);
        // Removing both files gives each round fresh tables, without the previous round's trigger.
        ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("SinseiT13.dat")));
        ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("SinseiT32.dat")));
        EnsureTables(folder());
        fillCases(1200);
        // Only the history rows of the failing case are refused; its case row is deleted first in
        // the same transaction.
        refuseDeletingRowsOf(failing);

        std::vector<std::int32_t> seqs(1200);
        std::iota(seqs.begin(), seqs.end(), 0);
        std::size_t lastReported = 0;
        EXPECT_THROW(DeleteCases(folder(), seqs, [&](std::size_t deleted) { lastReported = deleted; }), EngineError);
        // Every case before the failing one stays deleted and reported, even when it shares a
        // batch with the failing case.
        EXPECT_EQ(lastReported, static_cast<std::size_t>(failing));
        std::vector<int> expected(static_cast<std::size_t>(1200 - failing));
        std::iota(expected.begin(), expected.end(), failing);
        // With failing 777, cases 777 to 1199 remain, 423 of them, and listedCases also checks
        // that the failing case kept its row count.
        EXPECT_EQ(listedCases(), expected);
    }
}

TEST_P(CaseStoreTest, ARefusedSaveLeavesThePreviousVersionWhole)
{
    SaveCase(location(), test::VersionedAttributes(1, 1), test::VersionedHistory(5, 1));

    // Row 32,768 would need SEQNO 32768, which its column cannot hold.
    EXPECT_THROW(
        SaveCase(location(), test::VersionedAttributes(1, 2), test::VersionedHistory(32769 - 2, 2)), DataAccessError);
    CaseAttributes tooHigh = test::VersionedAttributes(32768, 1);
    // SEQ 32768 is out of range, and the list size checked below shows that no such case was
    // created.
    EXPECT_THROW(SaveCase(location(), tooHigh, test::VersionedHistory(5, 1)), DataAccessError);
    CaseAttributes badKind = test::VersionedAttributes(1, 3);
    // KEISAN_KIND 70000 is out of range for its column and must throw rather than be cut.
    badKind.KEISAN_KIND = 70000;
    EXPECT_THROW(SaveCase(location(), badKind, test::VersionedHistory(5, 3)), DataAccessError);

    const std::optional<StoredCase> kept = LoadCase(location(), 1);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->attributes, test::VersionedAttributes(1, 1));
    EXPECT_EQ(kept->history.size(), test::VersionedHistory(5, 1).size());
    EXPECT_EQ(ListCases(location()).size(), 1u);
}

// Case and history tables of an older layout (a client PC whose server has not started this
// version yet) still serve: a case whose added values are all at their defaults saves and loads
// back; a value the tables have no column for is refused whole instead of being dropped.
TEST_P(FolderCaseStoreTest, TablesWithoutTheAddedColumnsKeepWorking)
{
    // Pops the named columns from the end of the layout in reverse, checking that each one is the
    // last, so an older layout is the current one minus trailing columns; the copy by value leaves
    // the source definition untouched.
    const auto without = [](TableDef layout, const QStringList& columns) {
        for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
            EXPECT_EQ(layout.fields.back().name, *column);
            layout.fields.pop_back();
        }
        return layout;
    };
    const QStringList claimColumns = {QStringLiteral("BUNDAN"), QStringLiteral("SEIKYU_DAY"),
        QStringLiteral("SITTA_DAY"), QStringLiteral("SAIKOKU_DAY")};
    const TableDef beforeTheClaim = without(SinseiT13Def(), claimColumns);
    // Built from beforeTheClaim, so it also lacks the four claim columns.
    const TableDef beforeTheStatutoryChoice = without(beforeTheClaim, {QStringLiteral("KABARAI_HOUTEI")});
    const TableDef historyBeforeTheMarks = without(SinseiT32Def(), {QStringLiteral("KUGIRI")});

    using Edit = std::function<void(CaseAttributes&, std::vector<T_RIREKI_REC>&)>;
    struct Case {
        const char* name;
        TableDef cases;
        TableDef rows;
        Edit refused;
    } const cases[] = {
        {"statutory", beforeTheStatutoryChoice, SinseiT32Def(),
            [](CaseAttributes& a, std::vector<T_RIREKI_REC>&) { a.KABARAI_HOUTEI = 1; }},
        {"bundan", beforeTheClaim, SinseiT32Def(), [](CaseAttributes& a, std::vector<T_RIREKI_REC>&) { a.BUNDAN = 1; }},
        {"claimday", beforeTheClaim, SinseiT32Def(),
            [](CaseAttributes& a, std::vector<T_RIREKI_REC>&) { a.SEIKYU_DAY = 46372; }},
        {"knewday", beforeTheClaim, SinseiT32Def(),
            [](CaseAttributes& a, std::vector<T_RIREKI_REC>&) { a.SITTA_DAY = 45000; }},
        {"demandday", beforeTheClaim, SinseiT32Def(),
            [](CaseAttributes& a, std::vector<T_RIREKI_REC>&) { a.SAIKOKU_DAY = 46000; }},
        {"mark", SinseiT13Def(), historyBeforeTheMarks,
            [](CaseAttributes&, std::vector<T_RIREKI_REC>& rows) { rows.back().KUGIRI = 1; }},
    };
    for (const Case& c : cases) {
        // Each case gets its own subfolder, so its older tables start empty.
        const QString older = folder() + QString::fromLatin1(c.name) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(older));
        {
            Database database(older);
            database.createTable(c.cases);
            database.createTable(c.rows);
        }
        // The five added values are zeroed so that the case fits every older layout.
        CaseAttributes plain = fullCase(1);
        plain.KABARAI_HOUTEI = 0;
        plain.BUNDAN = 0;
        plain.SEIKYU_DAY = 0;
        plain.SITTA_DAY = 0;
        plain.SAIKOKU_DAY = 0;
        const std::vector<T_RIREKI_REC> plainRows = {{38000, 0, 500000, 0, 180000}, {38100, 1, 0, 9000, 180000}};
        SaveCase(older, plain, plainRows);
        EXPECT_EQ(LoadCase(older, 1)->attributes, plain) << c.name;
        EXPECT_EQ(LoadCase(older, 1)->history, plainRows) << c.name;

        CaseAttributes refused = plain;
        // The remarks change as well, so a partly written refused save would show in the kept
        // attributes.
        refused.BIKO = "changed";
        std::vector<T_RIREKI_REC> refusedRows = plainRows;
        c.refused(refused, refusedRows);
        EXPECT_THROW(SaveCase(older, refused, refusedRows), DataAccessError) << c.name;
        const std::optional<StoredCase> kept = LoadCase(older, 1);
        ASSERT_TRUE(kept.has_value()) << c.name;
        EXPECT_EQ(kept->attributes, plain) << c.name;
        EXPECT_EQ(kept->history, plainRows) << c.name;
    }
}

TEST_P(CaseStoreTest, TheLargestCaseFitsExactly)
{
    // 32,768 rows with SEQNO 0 to 32767 and SEQ 32767, the highest values
    // ARefusedSaveLeavesThePreviousVersionWhole shows to fit.
    const std::vector<T_RIREKI_REC> history = test::VersionedHistory(32768 - 2, 2); // 32,768 rows
    ASSERT_EQ(history.size(), 32768u);
    SaveCase(location(), test::VersionedAttributes(32767, 2), history);
    const std::optional<StoredCase> loaded = LoadCase(location(), 32767);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->history.size(), 32768u);
    EXPECT_EQ(loaded->history.back().SEQNO, 32767);
    EXPECT_EQ(loaded->history.back().HENSAI, 32767);
}

TEST_P(CaseStoreTest, LongNamesAreCutAndStoredFlagsReadByTheirRules)
{
    CaseAttributes attributes = fullCase(1);
    attributes.NAME = "債務者名前がとても長い場合には四十バイトで切られる"; // 25 characters, 50 bytes
    SaveCase(location(), attributes, {});
    // Cut at 40 bytes, which is the first 20 of the 25 two-byte characters.
    EXPECT_EQ(LoadCase(location(), 1)->attributes.NAME, "債務者名前がとても長い場合には四十バイト");

    struct Case {
        int storedSeisan;
        int storedCheckbox;
        int seisan;
        int checkbox;
    } const cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {7, 2, 1, 0}, {-1, -1, 1, 0}};
    for (const Case& c : cases) {
        {
            Database database(location());
            Table table(database, TableName::SinseiT13());
            table.open();
            ASSERT_TRUE(table.findKey({9999, 1}));
            table.edit();
            table.setInteger(QStringLiteral("SEISAN_KIND"), c.storedSeisan);
            table.setInteger(QStringLiteral("CHECKBOX"), c.storedCheckbox);
            table.post();
        }
        const CaseAttributes loaded = LoadCase(location(), 1)->attributes;
        EXPECT_EQ(loaded.SEISAN_KIND, c.seisan) << c.storedSeisan;
        EXPECT_EQ(loaded.CHECKBOX, c.checkbox) << c.storedCheckbox;
    }
}

TEST_P(FolderCaseStoreTest, AFolderWithoutTablesIsRefusedAndNeverCreated)
{
    const QString empty = folder() + QStringLiteral("empty/");
    ASSERT_TRUE(QDir().mkpath(empty));
    // The fixture folder holds tables from SetUp; an empty folder and a missing path do not.
    EXPECT_TRUE(HoldsCaseTables(folder()));
    EXPECT_FALSE(HoldsCaseTables(empty));
    EXPECT_FALSE(HoldsCaseTables(folder() + QStringLiteral("missing/")));
    for (const QString& target : {empty, folder() + QStringLiteral("missing/")}) {
        try {
            SaveCase(target, test::VersionedAttributes(0, 1), test::VersionedHistory(2, 1));
            // Reached only if the save did not throw.
            FAIL();
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::FileNotFound);
        }
        EXPECT_THROW(LoadCase(target, 0), EngineError);
        EXPECT_THROW(ListCases(target), EngineError);
    }
    // The failed calls left no file behind in the empty folder and did not create the missing one.
    EXPECT_EQ(test::FilesIn(empty), QStringList());
    EXPECT_FALSE(QDir(folder() + QStringLiteral("missing")).exists());
}

TEST_P(FolderCaseStoreTest, ADamagedHistoryTableIsNamedAndTheCaseTableKept)
{
    SaveCase(folder(), test::VersionedAttributes(0, 1), test::VersionedHistory(2, 1));
    QFile file(folder() + QStringLiteral("SinseiT32.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the history file with 10000 bytes of filler, so its table is damaged.
    file.write(QByteArray(10000, '\xee'));
    file.close();
    for (const auto& call : std::vector<std::function<void()>> {
             [&] { LoadCase(folder(), 0); },
             [&] { SaveCase(folder(), test::VersionedAttributes(0, 2), test::VersionedHistory(2, 2)); },
             [&] { ListCases(folder()); },
         }) {
        try {
            call();
            FAIL();
        } catch (const EngineError& error) {
            // Load, save and list each report the damage and name the history table.
            EXPECT_EQ(error.code, EngineCode::DamagedTable);
            EXPECT_EQ(error.table, QStringLiteral("SinseiT32"));
        }
    }
    Database database(folder());
    Table cases(database, TableName::SinseiT13());
    cases.open();
    ASSERT_TRUE(cases.findKey({9999, 0}));
    // START_KARI is still 1, so the failed version-2 save did not touch the case row.
    EXPECT_EQ(cases.asInteger(QStringLiteral("START_KARI")), 1);
}

} // namespace
} // namespace rivola
