// A whole database copied between a folder and the tests' own server.
#include "db/databasecopy.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tablerows.h"
#include "tests/db/tabletestfixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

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

INSTANTIATE_TEST_SUITE_P(Stores, DatabaseCopyTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

// What needs no second store: the copies that are refused before anything is read.
TEST(DatabaseCopyRefusalTest, AFolderIsNeverCopiedOntoItselfAndANonDatabaseNotAtAll)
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

    const QString noCases = dir.filePath(QStringLiteral("settings-only")) + QLatin1Char('/');
    test::WriteDatabase(noCases, {});
    Database(noCases).deleteTable(TableName::SinseiT32());
    const QString target = dir.filePath(QStringLiteral("target")) + QLatin1Char('/');
    EXPECT_EQ(CopyDatabase(noCases, target, false).outcome, DatabaseCopyOutcome::NoDatabase);
    EXPECT_FALSE(QDir(target).exists());
}

} // namespace
} // namespace rivola
