#include "db/casestore.h"
#include "db/tablerepair.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "tests/db/tablerows.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace rivola {
namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 4, 5));
constexpr int kPageSize = 4096;

// Every row of a table as text, by its key (or its position, for a table without a key).
using RowsByKey = std::map<std::vector<std::int64_t>, QString>;

RowsByKey readRows(const QString& folder, const TableDef& definition)
{
    Database database(folder);
    Table table(database, definition.name);
    table.open();
    RowsByKey rows;
    std::int64_t position = 0;
    for (bool more = table.first(); more; more = table.next()) {
        std::vector<std::int64_t> key;
        for (const QString& field : definition.primaryKey)
            key.push_back(table.asInteger(field));
        if (key.empty())
            key.push_back(position++);
        QStringList values;
        for (const FieldDef& field : definition.fields) {
            if (table.isNull(field.name))
                values << QStringLiteral("null");
            else if (field.type == FieldType::String)
                values << QLatin1Char('"') + table.asString(field.name) + QLatin1Char('"');
            else if (field.type == FieldType::Float)
                values << QString::number(table.asFloat(field.name), 'g', 17);
            else
                values << QString::number(table.asInteger(field.name));
        }
        rows[key] = values.join(QLatin1Char(','));
    }
    return rows;
}

// 10,000 cases whose columns all vary: texts of several lengths and nulls, floats with and
// without a fraction, negative amounts.
void fillCases(const QString& folder, int count)
{
    Database database(folder);
    database.createTable(SinseiT13Def());
    database.createTable(SinseiT32Def());
    Table cases(database, TableName::SinseiT13());
    cases.open();
    cases.appendRows(count, [&](std::int64_t i) {
        cases.setInteger(QStringLiteral("CODE"), 9999);
        cases.setInteger(QStringLiteral("SEQ"), i);
        if (i % 7 != 0)
            cases.setString(QStringLiteral("NAME"), QStringLiteral("債務者") + QString::number(i));
        cases.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者") + QString::number(i));
        cases.setString(QStringLiteral("BIKO"), QString(static_cast<int>(i % 80), QChar(0x5099)));
        cases.setDate(QStringLiteral("START_DAY"), static_cast<int>(36000 + i));
        cases.setInteger(QStringLiteral("KEISAN_KIND"), i % 6);
        cases.setFloat(QStringLiteral("RIRITSU"), i % 10 == 0 ? 18.0 : 29.2 + double(i % 10) / 1000.0);
        cases.setFloat(QStringLiteral("KABARAI_RIRITSU"), 5.0);
        cases.setInteger(QStringLiteral("START_KARI"), i % 3 == 0 ? -i * 1000 : i * 1000);
        cases.setInteger(QStringLiteral("NOW_ZAN"), 0);
        cases.setBoolean(QStringLiteral("SYONITI_UMU"), i % 2 == 1);
        cases.setInteger(QStringLiteral("HIKI_RIRITU"), 2147483647 - i);
        cases.setInteger(QStringLiteral("SEISAN_KIND"), i % 2);
        cases.setInteger(QStringLiteral("CHECKBOX"), 1 - i % 2);
    });
}

// 200 cases of 50 history rows each.
void fillHistory(const QString& folder)
{
    Database database(folder);
    database.createTable(SinseiT32Def());
    Table rows(database, TableName::SinseiT32());
    rows.open();
    rows.appendRows(10000, [&](std::int64_t i) {
        rows.setInteger(QStringLiteral("CODE"), 9999);
        rows.setInteger(QStringLiteral("SEQ"), i / 50);
        rows.setInteger(QStringLiteral("SEQNO"), i % 50);
        rows.setDate(QStringLiteral("DATE"), static_cast<int>(38000 + i));
        rows.setInteger(QStringLiteral("KARIIRE"), i % 2 == 0 ? 100000 + i : 0);
        rows.setInteger(QStringLiteral("HENSAI"), i % 2 == 1 ? 20000 + i : 0);
        rows.setFloat(QStringLiteral("RIRITSU"), 29.2);
    });
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray overwritePage(QByteArray bytes, int page)
{
    bytes.replace((page - 1) * kPageSize, kPageSize, QByteArray(kPageSize, '\x5a'));
    return bytes;
}

QByteArray garbage(qsizetype size)
{
    QRandomGenerator random(20261216);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

class TableRepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.filePath(QStringLiteral("RivolaDB")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    QString file(const QString& table) const { return folder + table + QStringLiteral(".dat"); }
    QString top() const { return m_dir.path(); }

    // Damages the table's file, repairs it and checks what every repair must leave: the new
    // table holds only rows of the original, each with all its values, and the count told; the
    // damaged file is kept byte for byte; nothing of the repair's own is left over.
    TableRepair damageAndRepair(const TableDef& definition, const QByteArray& damaged, const RowsByKey& original)
    {
        writeFile(file(definition.name), damaged);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        const TableRepair repair = RepairDamagedTable(folder, definition.name, kNow);
        EXPECT_TRUE(repair.done);
        const RowsByKey repaired = readRows(folder, definition);
        EXPECT_EQ(static_cast<std::int64_t>(repaired.size()), repair.recovered);
        for (const auto& [key, values] : repaired) {
            const auto found = original.find(key);
            if (found == original.end())
                ADD_FAILURE() << "a row that was never stored: " << values.toStdString();
            else
                EXPECT_EQ(values, found->second);
        }
        EXPECT_EQ(repair.quarantineFolder, folder + QStringLiteral("Quarantine-20261216-150405"));
        EXPECT_EQ(
            readFile(repair.quarantineFolder + QLatin1Char('/') + definition.name + QStringLiteral(".dat")), damaged);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), files);
        return repair;
    }

    QString folder;

private:
    QTemporaryDir m_dir;
};

TEST_F(TableRepairTest, TenThousandCasesGiveBackEveryRowStillReadable)
{
    fillCases(folder, 10000);
    const RowsByKey original = readRows(folder, SinseiT13Def());
    ASSERT_EQ(original.size(), 10000u);
    const QByteArray healthy = readFile(file(TableName::SinseiT13()));
    const qsizetype pages = healthy.size() / kPageSize;
    ASSERT_GT(pages, 100);

    struct Case {
        const char* damage;
        QByteArray bytes;
        std::int64_t least, most; // rows recovered
    } const cases[] = {
        // A page holds well under 100 cases; only they are lost.
        {"one page overwritten", overwritePage(healthy, static_cast<int>(pages / 2)), 9900, 9999},
        // The tree's own header page first: every case is on the pages after it.
        {"first page overwritten", overwritePage(healthy, 1), 10000, 10000},
        {"cut short after two thirds", healthy.left(pages * 2 / 3 * kPageSize + 1000), 6000, 7000},
        {"garbage throughout", garbage(healthy.size()), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        writeFile(file(TableName::SinseiT13()), c.bytes);
        // The table layer itself refuses the file: the case list could not be shown.
        EXPECT_THROW(ListCases(folder), EngineError);
        const TableRepair repair = damageAndRepair(SinseiT13Def(), c.bytes, original);
        EXPECT_GE(repair.recovered, c.least);
        EXPECT_LE(repair.recovered, c.most);
        // The case list reads the repaired table.
        EXPECT_EQ(static_cast<std::int64_t>(ListCases(folder).size()), repair.recovered);
        QDir(repair.quarantineFolder).removeRecursively();
    }
}

TEST_F(TableRepairTest, HistoryRowsComeBackWithTheirKeys)
{
    fillHistory(folder);
    const RowsByKey original = readRows(folder, SinseiT32Def());
    const QByteArray healthy = readFile(file(TableName::SinseiT32()));
    const TableRepair repair = damageAndRepair(
        SinseiT32Def(), overwritePage(healthy, static_cast<int>(healthy.size() / kPageSize / 3)), original);
    EXPECT_GE(repair.recovered, 9850);
    EXPECT_LT(repair.recovered, 10000);
}

// A key found twice (a copy of a page past a lost header) and a value outside its column's range
// are not taken back, and are counted as not recovered.
TEST_F(TableRepairTest, RowsFoundTwiceOrOutOfRangeAreNotRecovered)
{
    {
        // A case table whose SEQ was stored wider than the column the real table has.
        TableDef wide = SinseiT13Def();
        wide.fields[1].type = FieldType::Integer;
        Database database(folder);
        database.createTable(wide);
        database.createTable(SinseiT32Def());
        Table cases(database, TableName::SinseiT13());
        cases.open();
        for (int seq : {1, 2, 40000}) {
            cases.append();
            cases.setInteger(QStringLiteral("CODE"), 9999);
            cases.setInteger(QStringLiteral("SEQ"), seq);
            cases.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者"));
            cases.post();
        }
    }
    QByteArray bytes = readFile(file(TableName::SinseiT13()));
    ASSERT_EQ(bytes.size(), 2 * kPageSize);
    bytes.append(bytes.mid(kPageSize, kPageSize)); // the page of rows once more
    bytes = overwritePage(bytes, 1);
    writeFile(file(TableName::SinseiT13()), bytes);

    const TableRepair repair = RepairDamagedTable(folder, TableName::SinseiT13(), kNow);
    ASSERT_TRUE(repair.done);
    EXPECT_EQ(repair.recovered, 2);
    EXPECT_EQ(repair.notRecovered, 4); // three found twice, one out of range
    const std::vector<CaseListEntry> cases = ListCases(folder);
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].SEQ, 1);
    EXPECT_EQ(cases[1].SEQ, 2);
    EXPECT_EQ(cases[1].GYOSYA_NAME, QStringLiteral("債権者"));
}

// A case table of an older layout (no CHECKBOX, no primary index, a wider KEISAN_KIND) is read
// by the layout its file declares, and its cases come back in the current layout.
TEST_F(TableRepairTest, AnOlderCaseTableComesBackInTheCurrentLayout)
{
    {
        TableDef old = SinseiT13Def();
        old.fields.pop_back(); // CHECKBOX
        old.fields[6].type = FieldType::Integer; // KEISAN_KIND
        old.primaryKey.clear();
        Database database(folder);
        database.createTable(old);
        Table cases(database, TableName::SinseiT13());
        cases.open();
        cases.appendRows(3000, [&](std::int64_t i) {
            cases.setInteger(QStringLiteral("CODE"), 9999);
            cases.setInteger(QStringLiteral("SEQ"), i);
            cases.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者") + QString::number(i));
            cases.setInteger(QStringLiteral("KEISAN_KIND"), i % 6);
            cases.setInteger(QStringLiteral("START_KARI"), i * 10);
        });
    }
    const QByteArray healthy = readFile(file(TableName::SinseiT13()));
    writeFile(file(TableName::SinseiT13()), overwritePage(healthy, static_cast<int>(healthy.size() / kPageSize / 2)));

    const TableRepair repair = RepairDamagedTable(folder, TableName::SinseiT13(), kNow);
    ASSERT_TRUE(repair.done);
    EXPECT_GE(repair.recovered, 2900);
    EXPECT_LT(repair.recovered, 3000);
    Database database(folder);
    Table cases(database, TableName::SinseiT13());
    cases.open();
    EXPECT_TRUE(cases.hasPrimaryKey());
    EXPECT_EQ(cases.fields(), SinseiT13Def().fields);
    std::int64_t rows = 0;
    for (bool more = cases.first(); more; more = cases.next()) {
        const std::int64_t seq = cases.asInteger(QStringLiteral("SEQ"));
        EXPECT_EQ(cases.asString(QStringLiteral("GYOSYA_NAME")), QStringLiteral("債権者") + QString::number(seq));
        EXPECT_EQ(cases.asInteger(QStringLiteral("KEISAN_KIND")), seq % 6);
        EXPECT_EQ(cases.asInteger(QStringLiteral("START_KARI")), seq * 10);
        EXPECT_TRUE(cases.isNull(QStringLiteral("CHECKBOX")));
        ++rows;
    }
    EXPECT_EQ(rows, repair.recovered);
}

// A table without a key (the settings row) keeps its rows in their order.
TEST_F(TableRepairTest, TheSettingsRowComesBack)
{
    {
        Database database(folder);
        database.createTable(OpcfgDef());
        Table opcfg(database, TableName::Opcfg());
        opcfg.open();
        opcfg.append();
        opcfg.setInteger(QStringLiteral("HENSAIHOUHOU_TAB"), 3200);
        opcfg.setString(QStringLiteral("PROXY_ADDRESS"), QStringLiteral("proxy.example.com"));
        opcfg.setInteger(QStringLiteral("PROXY_PORT"), 8080);
        opcfg.post();
    }
    const RowsByKey original = readRows(folder, OpcfgDef());
    const QByteArray healthy = readFile(file(TableName::Opcfg()));
    const TableRepair repair = damageAndRepair(OpcfgDef(), overwritePage(healthy, 1), original);
    EXPECT_EQ(repair.recovered, 1);
}

// A damaged file that cannot be moved aside: the repair changes nothing at all, so the damaged
// table is still there, and tells so.
TEST_F(TableRepairTest, AFileThatCannotBeMovedLeavesEverythingAsItWas)
{
    fillHistory(folder);
    const QByteArray damaged = overwritePage(readFile(file(TableName::SinseiT32())), 5);
    writeFile(file(TableName::SinseiT32()), damaged);
    test::OpenFoldersDownTo(top(), folder);

    struct Case {
        const char* folder;
        mode_t mode;
        bool rootOnly; // only the superuser can make a file another user may not move
    } const cases[] = {
        {"read-only folder", 0555, false},
        // Sticky and open to all: files can be made there, but only their owner moves them.
        {"sticky folder, file of another user", 01777, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        TableRepair repair;
        {
            test::UnprivilegedScope nobody;
            ASSERT_FALSE(nobody.failed());
            repair = RepairDamagedTable(folder, TableName::SinseiT32(), kNow);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        EXPECT_FALSE(repair.done);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("SinseiT32.dat")});
        EXPECT_EQ(readFile(file(TableName::SinseiT32())), damaged);
    }
}

} // namespace
} // namespace rivola

namespace rivola {
namespace {

// A database server keeps its own files: a table it reports as damaged is neither rebuilt nor
// moved aside here, the server is left as it was, and the repair says what to tell the user.
TEST(ServerTableRepairTest, AServersTableIsLeftAsItIsWithTheReasonToTell)
{
    QString why;
    const QString address = test::NewServerDatabase(&why);
    ASSERT_FALSE(address.isEmpty()) << why.toStdString();
    test::WriteDatabase(address, test::SampleRows());
    const auto tables = [&] {
        QStringList names;
        EXPECT_EQ(test::RunAsSuperuser(address,
                      QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace "
                                     "AND relkind = 'r' ORDER BY relname"),
                      &names),
            QString());
        return names.join(QLatin1Char(' ')).toStdString();
    };
    const std::string before = tables();
    ASSERT_EQ(before, "CSConM Opcfg SinseiT13 SinseiT32");
    // Whatever a repair did with the address as a path would land in the current folder.
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));

    const QDateTime now(QDate(2026, 12, 16), QTime(15, 4, 5));
    for (const QString& table : {TableName::SinseiT13(), TableName::SinseiT32(), QStringLiteral("Other")}) {
        SCOPED_TRACE(table.toStdString());
        const TableRepair repair = RepairDamagedTable(address, table, now);
        EXPECT_FALSE(repair.done);
        EXPECT_EQ(repair.notRepairable, ServerTableNotRepairableText());
        EXPECT_TRUE(repair.quarantineFolder.isEmpty());
        const QuarantinedFiles moved = QuarantineTableFiles(address, table, TableFileExtensions(), now);
        EXPECT_FALSE(moved.moved);
    }
    QDir::setCurrent(previous);
    EXPECT_EQ(QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(test::ReadAllRows(address), test::SampleRows());
}

} // namespace
} // namespace rivola
