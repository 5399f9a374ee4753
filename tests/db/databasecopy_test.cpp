// A whole database copied between a folder and the tests' own server.
#include "db/casestore.h"
#include "db/databasecopy.h"
#include "db/ensuretables.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tablerows.h"
#include "tests/db/tabletestfixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

namespace rivola {
namespace {

using test::DatabaseRows;
using TableCounts = std::vector<std::pair<std::string, std::int64_t>>;

TableCounts Counts(const DatabaseCopyResult& result)
{
    TableCounts counts;
    for (const auto& [table, rows] : result.rows)
        counts.emplace_back(table.toStdString(), rows);
    return counts;
}

// Runs with the store the copies pass through or go into: a folder, or the server.
class DatabaseCopyTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString folder(const QString& name) const { return m_dir.filePath(name) + QLatin1Char('/'); }
    // A new empty database of the store under test: a folder that does not exist yet, or a new
    // database of the server.
    QString newDatabase(const QString& name)
    {
        if (GetParam() == Store::Folder)
            return folder(name);
        QString why;
        const QString address = test::NewServerDatabase(&why);
        EXPECT_FALSE(address.isEmpty()) << why.toStdString();
        return address;
    }

    // The sample database in a folder, with the last history row's KUGIRI set to a value no
    // SMALLINT takes (as a file written by another program could hold it).
    QString sourceWithABadLastRow()
    {
        const QString source = folder(QStringLiteral("bad"));
        test::WriteDatabase(source, test::SampleRows());
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((source + QStringLiteral("SinseiT32.dat")).toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE records SET KUGIRI = 40000 WHERE CODE = 1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return source;
    }

    QTemporaryDir m_dir;
};

TEST_P(DatabaseCopyTest, ARoundTripThroughTheOtherStoreKeepsEveryRowAndField)
{
    const QString source = folder(QStringLiteral("source"));
    test::WriteDatabase(source, test::SampleRows());
    ASSERT_EQ(test::ReadAllRows(source), test::SampleRows());
    const TableCounts all {{"SinseiT13", 4}, {"SinseiT32", 302}, {"CSConM", 2}, {"Opcfg", 2}};

    const QString middle = newDatabase(QStringLiteral("middle"));
    const DatabaseCopyResult there = CopyDatabase(source, middle, false);
    ASSERT_EQ(there.outcome, DatabaseCopyOutcome::Copied);
    EXPECT_EQ(Counts(there), all);
    EXPECT_EQ(test::ReadAllRows(middle), test::SampleRows());

    // Back into a folder that does not exist yet.
    const QString back = folder(QStringLiteral("back/again"));
    const DatabaseCopyResult returned = CopyDatabase(middle, back, false);
    ASSERT_EQ(returned.outcome, DatabaseCopyOutcome::Copied);
    EXPECT_EQ(Counts(returned), all);
    EXPECT_EQ(test::ReadAllRows(back), test::SampleRows());
    EXPECT_EQ(test::FilesIn(back),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
    // The source is only read.
    EXPECT_EQ(test::ReadAllRows(source), test::SampleRows());
}

TEST_P(DatabaseCopyTest, ATargetHoldingAnyRowIsRefusedUnlessItsRowsAreToBeReplaced)
{
    const QString source = folder(QStringLiteral("source"));
    test::WriteDatabase(source, test::SampleRows());
    const struct {
        const char* what;
        DatabaseRows before;
        TableCounts found;
    } targets[] = {
        {"cases", {{"SinseiT13", {test::SampleRows().at("SinseiT13")[1]}}, {"SinseiT32", {}}}, {{"SinseiT13", 1}}},
        {"only the settings row", {{"Opcfg", {test::SampleRows().at("Opcfg")[0]}}}, {{"Opcfg", 1}}},
        {"only a PC and its history rows",
            {{"CSConM", test::SampleRows().at("CSConM")},
                {"SinseiT32", {test::SampleRows().at("SinseiT32")[1], test::SampleRows().at("SinseiT32")[2]}}},
            {{"SinseiT32", 2}, {"CSConM", 2}}},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.what);
        const QString target = newDatabase(QString::fromLatin1(t.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        test::WriteDatabase(target, t.before);
        const DatabaseRows before = test::ReadAllRows(target);

        const DatabaseCopyResult refused = CopyDatabase(source, target, false);
        EXPECT_EQ(refused.outcome, DatabaseCopyOutcome::TargetNotEmpty);
        EXPECT_EQ(Counts(refused), t.found);
        EXPECT_EQ(test::ReadAllRows(target), before);

        const DatabaseCopyResult replaced = CopyDatabase(source, target, true);
        EXPECT_EQ(replaced.outcome, DatabaseCopyOutcome::Copied);
        EXPECT_EQ(test::ReadAllRows(target), test::SampleRows());
    }

    // Four tables without rows are an empty database.
    const QString empty = newDatabase(QStringLiteral("empty"));
    test::WriteDatabase(empty, {});
    EXPECT_EQ(CopyDatabase(source, empty, false).outcome, DatabaseCopyOutcome::Copied);
    EXPECT_EQ(test::ReadAllRows(empty), test::SampleRows());

    // Replacing with a database that lacks two tables leaves those tables empty.
    const QString smaller = folder(QStringLiteral("smaller"));
    ASSERT_TRUE(QDir().mkpath(smaller));
    {
        Database database(smaller);
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
    }
    test::WriteRows(smaller, TableName::SinseiT13(), {test::SampleRows().at("SinseiT13")[3]});
    const DatabaseCopyResult replaced = CopyDatabase(smaller, empty, true);
    ASSERT_EQ(replaced.outcome, DatabaseCopyOutcome::Copied);
    EXPECT_EQ(Counts(replaced), (TableCounts {{"SinseiT13", 1}, {"SinseiT32", 0}, {"CSConM", 0}, {"Opcfg", 0}}));
    EXPECT_EQ(test::ReadAllRows(empty),
        (DatabaseRows {
            {"SinseiT13", {test::SampleRows().at("SinseiT13")[3]}}, {"SinseiT32", {}}, {"CSConM", {}}, {"Opcfg", {}}}));
}

TEST_P(DatabaseCopyTest, ACopyThatFailsMidwayLeavesTheTargetAsItWas)
{
    const QString source = sourceWithABadLastRow();

    // A target with rows of its own, to be replaced: every one of them stays.
    const QString full = newDatabase(QStringLiteral("full"));
    const DatabaseRows old {{"SinseiT13", {test::SampleRows().at("SinseiT13")[2]}},
        {"SinseiT32", {test::SampleRows().at("SinseiT32")[5]}}, {"CSConM", {}},
        {"Opcfg", {test::SampleRows().at("Opcfg")[1]}}};
    test::WriteDatabase(full, old);
    EXPECT_THROW(CopyDatabase(source, full, true), DataAccessError);
    EXPECT_EQ(test::ReadAllRows(full), old);

    // A new target: the tables the copy made go again.
    const QString fresh = newDatabase(QStringLiteral("fresh"));
    EXPECT_THROW(CopyDatabase(source, fresh, false), DataAccessError);
    EXPECT_EQ(test::ReadAllRows(fresh), DatabaseRows {});
}

// The source is read at one moment: copies taken while another program saves one case again and
// again each hold that case whole, its case row and its history rows from one save.
TEST_P(DatabaseCopyTest, CopiesTakenWhileAnotherProgramSavesHoldEachCaseWhole)
{
    constexpr int kRows = 5;
    test::ResetDbSettings();
    const QString source = newDatabase(QStringLiteral("busy"));
    if (GetParam() == Store::Folder) {
        ASSERT_TRUE(QDir().mkpath(source));
    }
    EnsureTables(source);
    // Many other cases make the case table take a while to copy: a save committed meanwhile
    // would give the copy a case row of one save and history rows of a later one.
    test::TableRows others;
    for (int seq = 1; seq <= 3000; ++seq) {
        std::vector<std::string> row(SinseiT13Def().fields.size(), "-");
        row[0] = "0";
        row[1] = std::to_string(seq);
        others.push_back(row);
    }
    test::WriteRows(source, TableName::SinseiT13(), others);
    QProcess saver;
    saver.start(
        test::DbHelperPath(), {QStringLiteral("save-forever"), source, QStringLiteral("0"), QString::number(kRows)});
    ASSERT_TRUE(saver.waitForStarted());
    QString output;
    while (!output.contains(QStringLiteral("done 1")) && saver.state() == QProcess::Running) {
        saver.waitForReadyRead(1000);
        output += QString::fromUtf8(saver.readAllStandardOutput());
    }
    ASSERT_TRUE(output.contains(QStringLiteral("done 1"))) << output.toStdString();

    std::set<int> versions;
    for (int round = 0; round < 10; ++round) {
        const QString copy = folder(QStringLiteral("copy%1").arg(round));
        try {
            ASSERT_EQ(CopyDatabase(source, copy, false).outcome, DatabaseCopyOutcome::Copied);
        } catch (const EngineError& error) {
            // A folder's writer that saves without a pause can keep a reader out beyond the busy
            // timeout; the copy then fails whole.
            ASSERT_EQ(error.code, EngineCode::SharingViolation) << error.message.toStdString();
            EXPECT_EQ(test::ReadAllRows(copy), DatabaseRows {});
            continue;
        }
        const std::optional<StoredCase> stored = LoadCase(copy, 0);
        ASSERT_TRUE(stored.has_value());
        const int version = stored->attributes.START_KARI;
        versions.insert(version);
        EXPECT_EQ(stored->history, test::VersionedHistory(kRows, version)) << "round " << round;
    }
    saver.kill();
    saver.waitForFinished(10000);
    // The saves went on between the copies, or the test shows nothing.
    EXPECT_GT(versions.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Stores, DatabaseCopyTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

// What needs no second store: the copies that are refused with nothing changed.
TEST(DatabaseCopyRefusalTest, CopiesOntoItselfOntoOtherColumnsOrFromANonDatabaseAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("db")) + QLatin1Char('/');
    test::WriteDatabase(source, test::SampleRows());
    for (const QString& spelling : {dir.filePath(QStringLiteral("db")), source,
             dir.filePath(QStringLiteral("db/../db")), dir.filePath(QStringLiteral("./db//"))}) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(CopyDatabase(source, spelling, true).outcome, DatabaseCopyOutcome::SameDatabase);
    }
    EXPECT_EQ(test::ReadAllRows(source), test::SampleRows());

    // A target whose case table has other columns (a table of an older version, not yet brought up
    // to date by a start) is refused, and the tables the copy had made for it go again.
    const QString older = dir.filePath(QStringLiteral("older")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(older));
    TableDef oldCaseTable = SinseiT13Def();
    oldCaseTable.fields.pop_back();
    Database(older).createTable(oldCaseTable);
    const DatabaseCopyResult differs = CopyDatabase(source, older, true);
    EXPECT_EQ(differs.outcome, DatabaseCopyOutcome::LayoutDiffers);
    EXPECT_EQ(differs.table.toStdString(), "SinseiT13");
    EXPECT_EQ(test::FilesIn(older).join(QLatin1Char(' ')).toStdString(), "SinseiT13.dat");
    EXPECT_EQ(test::ReadAllRows(older), (DatabaseRows {{"SinseiT13", {}}}));

    const QString noCases = dir.filePath(QStringLiteral("settings-only")) + QLatin1Char('/');
    test::WriteDatabase(noCases, {});
    Database(noCases).deleteTable(TableName::SinseiT32());
    const QString target = dir.filePath(QStringLiteral("target")) + QLatin1Char('/');
    EXPECT_EQ(CopyDatabase(noCases, target, false).outcome, DatabaseCopyOutcome::NoDatabase);
    EXPECT_FALSE(QDir(target).exists());
}

} // namespace
} // namespace rivola
