/*
 * Tests EnsureTables. On an empty database it makes the four tables and seeds the one Opcfg row
 * from the registry settings. On a later start it takes that row back into the registry, and it
 * converts older layouts of the case and history tables. A helper process stopped after each
 * conversion step checks that the next start finishes the work. Each test gets a temporary folder
 * and fresh settings. The parameterised suite runs the same checks on a folder and on a new server
 * database, and compares each table's stored columns and key against kSchema.
 */
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/sharedsettings.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rivola {
namespace {

// The settings section that holds SEIREKI, UPDATEKANRI and the proxy values, which EnsureTables
// turns into the Opcfg row and reads back from it.
const QString kSetting = QStringLiteral("SETTING");

// SetUp stops the test before touching settings if no temporary folder could be made. location()
// is virtual so that opcfg() and writeOpcfg() reach the server database in the parameterised
// subclass.
class EnsureTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
    }
    // The trailing slash lets callers append a file or subfolder name directly, as in folder() +
    // "SinseiT13.dat".
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // The database the test works on.
    virtual QString location() const { return folder(); }

    struct OpcfgRow {
        int rows = 0;
        qint64 flags = 0;
        QString address;
        qint64 port = 0;
    };
    // Only the first row is read, while rows counts them all, so tests can insist on exactly one.
    // With no row the fields keep their zero or empty defaults.
    OpcfgRow opcfg() const
    {
        Database database(location());
        Table table(database, TableName::Opcfg());
        table.open();
        OpcfgRow row;
        row.rows = static_cast<int>(table.recordCount());
        if (table.first()) {
            row.flags = table.asInteger(QStringLiteral("HENSAIHOUHOU_TAB"));
            row.address = table.asString(QStringLiteral("PROXY_ADDRESS"));
            row.port = table.asInteger(QStringLiteral("PROXY_PORT"));
        }
        return row;
    }
    // Edits the first row in place, so it is meant for a database where EnsureTables has already
    // written that row.
    void writeOpcfg(qint64 flags, const QString& address, int port) const
    {
        Database database(location());
        Table table(database, TableName::Opcfg());
        table.open();
        table.first();
        table.edit();
        table.setInteger(QStringLiteral("HENSAIHOUHOU_TAB"), flags);
        table.setString(QStringLiteral("PROXY_ADDRESS"), address);
        table.setInteger(QStringLiteral("PROXY_PORT"), port);
        table.post();
    }
    // The "<missing>" default tells a value that was removed apart from one stored as empty text.
    static QString setting(const char* name)
    {
        return Settings(AppKey()).readText(kSetting, QString::fromLatin1(name), QStringLiteral("<missing>"));
    }

    QTemporaryDir m_dir;
};

// The same on either store: a temporary folder, or new databases of the tests' own server.
class EnsureTablesStoreTest : public EnsureTablesTest, public ::testing::WithParamInterface<Store> {
protected:
    // Each test on the server gets a new database made here, so no test sees another's tables.
    void SetUp() override
    {
        EnsureTablesTest::SetUp();
        if (onServer())
            m_address = freshDatabase(QStringLiteral("main"));
    }
    bool onServer() const { return GetParam() == Store::Server; }
    QString location() const override { return onServer() ? m_address : folder(); }
    // Another empty database: a new folder of the given name, or a new database of the server.
    QString freshDatabase(const QString& name) const
    {
        // A server database that cannot be made is recorded as a test failure with the reason, and
        // the empty address is returned.
        if (onServer()) {
            QString why;
            const QString address = test::NewServerDatabase(&why);
            EXPECT_FALSE(address.isEmpty()) << why.toStdString();
            return address;
        }
        // A named subfolder under the temporary folder, so several databases in one test do not
        // clash.
        const QString made = folder() + name + QLatin1Char('/');
        EXPECT_TRUE(QDir().mkpath(made));
        return made;
    }

    QString m_address;
};

// Names the two instances "Folder" and "Server" instead of numbers.
INSTANTIATE_TEST_SUITE_P(Stores, EnsureTablesStoreTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

// The tables of a database as the files of a folder would be named: a server's table "SinseiT13"
// as "SinseiT13.dat", a build under a temporary name ".SinseiT13~…" as ".SinseiT13~….dat".
QStringList tableFilesIn(const QString& location)
{
    // A folder is listed through its files. A server is queried through information_schema with
    // ".dat" added to each name, so both stores can be compared against the same sorted list of
    // file names.
    if (!DatabaseLocation::isServerAddress(location))
        return test::FilesIn(location);
    QStringList tables;
    const QString error = test::RunAsSuperuser(location,
        QStringLiteral("SELECT table_name || '.dat' FROM information_schema.tables WHERE table_schema = 'public' "
                       "ORDER BY table_name"),
        &tables);
    // An empty error text means the query ran.
    EXPECT_EQ(error, QString());
    return tables;
}

// The stored layout of the four tables, written out column by column: table, column, type, size
// (strings only), required, position in the primary key (0: not in it).
struct SchemaColumn {
    const char* table;
    const char* column;
    FieldType type;
    int size;
    bool required;
    int keyPosition;
};
// Short names keep each kSchema row on one line.
constexpr FieldType kSmallInt = FieldType::SmallInt;
constexpr FieldType kInteger = FieldType::Integer;
constexpr FieldType kFloat = FieldType::Float;
constexpr FieldType kBoolean = FieldType::Boolean;
constexpr FieldType kDate = FieldType::Date;
constexpr FieldType kString = FieldType::String;
// Rows are kept in stored column order per table, because expectedColumns keeps this order and the
// comparison therefore also checks column order.
const SchemaColumn kSchema[] = {
    {"SinseiT13", "CODE", kSmallInt, 0, true, 1},
    {"SinseiT13", "SEQ", kSmallInt, 0, true, 2},
    {"SinseiT13", "NAME", kString, 40, false, 0},
    {"SinseiT13", "GYOSYA_NAME", kString, 40, false, 0},
    {"SinseiT13", "BIKO", kString, 160, false, 0},
    {"SinseiT13", "START_DAY", kDate, 0, false, 0},
    {"SinseiT13", "KEISAN_KIND", kSmallInt, 0, false, 0},
    {"SinseiT13", "RIRITSU", kFloat, 0, false, 0},
    {"SinseiT13", "KABARAI_RIRITSU", kFloat, 0, false, 0},
    {"SinseiT13", "START_KARI", kInteger, 0, false, 0},
    {"SinseiT13", "NOW_ZAN", kInteger, 0, false, 0},
    {"SinseiT13", "HIKINAOSIGO_ZAN", kInteger, 0, false, 0},
    {"SinseiT13", "SYONITI_UMU", kBoolean, 0, false, 0},
    {"SinseiT13", "HIKI_RIRITU", kInteger, 0, false, 0},
    {"SinseiT13", "SEISAN_KIND", kSmallInt, 0, false, 0},
    {"SinseiT13", "CHECKBOX", kSmallInt, 0, false, 0},
    {"SinseiT13", "KABARAI_HOUTEI", kSmallInt, 0, false, 0},
    {"SinseiT13", "BUNDAN", kSmallInt, 0, false, 0},
    {"SinseiT13", "SEIKYU_DAY", kDate, 0, false, 0},
    {"SinseiT13", "SITTA_DAY", kDate, 0, false, 0},
    {"SinseiT13", "SAIKOKU_DAY", kDate, 0, false, 0},
    {"SinseiT32", "CODE", kSmallInt, 0, true, 1},
    {"SinseiT32", "SEQ", kSmallInt, 0, true, 2},
    {"SinseiT32", "SEQNO", kSmallInt, 0, true, 3},
    {"SinseiT32", "DATE", kDate, 0, false, 0},
    {"SinseiT32", "KARIIRE", kInteger, 0, false, 0},
    {"SinseiT32", "HENSAI", kInteger, 0, false, 0},
    {"SinseiT32", "RIRITSU", kFloat, 0, false, 0},
    {"SinseiT32", "KUGIRI", kSmallInt, 0, false, 0},
    {"CSConM", "VER", kInteger, 0, true, 1},
    {"CSConM", "CODE", kInteger, 0, true, 2},
    {"CSConM", "PCNAME", kString, 30, false, 0},
    {"CSConM", "CS_KUBUN", kBoolean, 0, false, 0},
    {"CSConM", "CreateDate", kDate, 0, false, 0},
    {"CSConM", "VERSION", kString, 12, false, 0},
    {"CSConM", "VERUPFLG", kBoolean, 0, false, 0},
    {"Opcfg", "SAMAFLG", kSmallInt, 0, false, 0},
    {"Opcfg", "BARCODE", kBoolean, 0, false, 0},
    {"Opcfg", "HENSAIHOUHOU_TAB", kInteger, 0, false, 0},
    {"Opcfg", "PREF", kBoolean, 0, false, 0},
    {"Opcfg", "PROXY_ADDRESS", kString, 60, false, 0},
    {"Opcfg", "PROXY_PORT", kSmallInt, 0, false, 0},
};

// Gives both stored and expected lines the same type words. The final "?" is reached only for a
// value outside the six cases.
const char* typeName(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return "smallint";
    case FieldType::Integer:
        return "integer";
    case FieldType::Float:
        return "float";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Date:
        return "date";
    case FieldType::String:
        return "string";
    }
    return "?";
}

// One line per column as the table's file holds it, in the form of the schema above.
std::vector<std::string> storedColumns(const QString& folder, const QString& tableName)
{
    // The size is written for every type, so non-string columns must store 0 to match kSchema's 0.
    Database database(folder);
    Table table(database, tableName);
    table.open();
    std::vector<std::string> lines;
    for (const FieldDef& field : table.fields()) {
        lines.push_back(tableName.toStdString() + " " + field.name.toStdString() + " " + typeName(field.type) + " "
            + std::to_string(field.size) + (field.required ? " required" : " optional"));
    }
    return lines;
}

// Builds the expected lines in exactly storedColumns' format, picking kSchema rows of this table
// in their listed order.
std::vector<std::string> expectedColumns(const QString& tableName)
{
    std::vector<std::string> lines;
    for (const SchemaColumn& column : kSchema) {
        if (tableName == QLatin1String(column.table))
            lines.push_back(std::string(column.table) + " " + column.column + " " + typeName(column.type) + " "
                + std::to_string(column.size) + (column.required ? " required" : " optional"));
    }
    return lines;
}

// The key columns in key order, as the table's file holds them.
std::vector<std::string> storedKey(const QString& folder, const QString& tableName)
{
    Database database(folder);
    Table table(database, tableName);
    table.open();
    std::vector<std::string> names;
    for (const QString& name : table.primaryKey())
        names.push_back(name.toStdString());
    return names;
}

std::vector<std::string> expectedKey(const QString& tableName)
{
    // Pairs sort by key position first. For SinseiT32 this gives CODE (1), SEQ (2), SEQNO (3). A
    // table with no key column, such as Opcfg, gives an empty list.
    std::vector<std::pair<int, std::string>> key;
    for (const SchemaColumn& column : kSchema) {
        if (tableName == QLatin1String(column.table) && column.keyPosition > 0)
            key.emplace_back(column.keyPosition, column.column);
    }
    std::sort(key.begin(), key.end());
    std::vector<std::string> names;
    for (const auto& entry : key)
        names.push_back(entry.second);
    return names;
}

// The streamed table name identifies the table on a key mismatch; the column lines already carry
// the table's name.
void expectSchema(const QString& folder, const QString& tableName)
{
    EXPECT_EQ(storedColumns(folder, tableName), expectedColumns(tableName));
    EXPECT_EQ(storedKey(folder, tableName), expectedKey(tableName)) << tableName.toStdString();
}

TEST_P(EnsureTablesStoreTest, AnEmptyDatabaseGetsFourTablesAndOneSettingsRowFromTheRegistry)
{
    // With every registry value removed, the new row gets flags 0, an empty address and port 80.
    EnsureTables(location());
    EXPECT_EQ(tableFilesIn(location()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
    const OpcfgRow row = opcfg();
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.flags, 0);
    EXPECT_EQ(row.address, QString());
    EXPECT_EQ(row.port, 80);

    for (const char* table : {"SinseiT13", "SinseiT32", "CSConM", "Opcfg"})
        expectSchema(location(), QString::fromLatin1(table));
}

TEST_F(EnsureTablesTest, TheFlagWordTakesOneBitPerYesValue)
{
    // Each yes sets one bit: SEIREKI 128, UPDATEKANRI 1024, PROXY 2048. For example, all three
    // give 128 + 1024 + 2048 = 3200.
    struct Case {
        const char* seireki;
        const char* updateKanri;
        const char* proxy;
        qint64 flags;
    } const cases[] = {
        {"NO", "NO", "NO", 0}, {"YES", "NO", "NO", 128}, {"NO", "YES", "NO", 1024}, {"YES", "YES", "NO", 1152},
        {"YES", "YES", "YES", 3200}, {"NO", "NO", "yes", 2048}, // any text but "NO" counts as yes
        {nullptr, nullptr, "NO", 0}, // missing values read as "NO"
    };
    int n = 0;
    for (const Case& c : cases) {
        // Reset per case so that values written for the previous case do not carry over, which
        // matters for the nullptr case.
        test::ResetDbSettings();
        {
            Settings settings(AppKey());
            if (c.seireki)
                settings.writeText(kSetting, QStringLiteral("SEIREKI"), QString::fromLatin1(c.seireki));
            if (c.updateKanri)
                settings.writeText(kSetting, QStringLiteral("UPDATEKANRI"), QString::fromLatin1(c.updateKanri));
            settings.writeText(kSetting, QStringLiteral("PROXY"), QString::fromLatin1(c.proxy));
            settings.writeText(kSetting, QStringLiteral("PROXY_ADDRESS"), QStringLiteral("proxy.example.com"));
            settings.writeInteger(kSetting, QStringLiteral("PROXY_PORT"), 8080);
        }
        // A new folder per case, because on a database that already has the Opcfg row EnsureTables
        // takes the row over instead of reading the registry.
        const QString caseFolder = folder() + QString::number(n++) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(caseFolder));
        EnsureTables(caseFolder);
        Database database(caseFolder);
        Table table(database, TableName::Opcfg());
        table.open();
        ASSERT_TRUE(table.first());
        EXPECT_EQ(table.asInteger(QStringLiteral("HENSAIHOUHOU_TAB")), c.flags) << n;
        // Address and port are stored as they are, whatever PROXY says.
        EXPECT_EQ(table.asString(QStringLiteral("PROXY_ADDRESS")), QStringLiteral("proxy.example.com"));
        EXPECT_EQ(table.asInteger(QStringLiteral("PROXY_PORT")), 8080);
    }
}

TEST_F(EnsureTablesTest, ALaterRunTakesTheSharedRowOverAndChangesNoTable)
{
    EnsureTables(folder());
    // 0x800 | 0x80 sets the proxy and SEIREKI bits only. The registry is then changed to disagree
    // on UPDATEKANRI, PROXY and the port.
    writeOpcfg(0x800 | 0x80, QStringLiteral("proxy.example.com"), 3128);
    // A missing file reads as an empty array, so a table that disappears is caught as a change.
    const auto bytesOf = [&](const char* name) {
        QFile file(folder() + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray casesBefore = bytesOf("SinseiT13.dat");
    const QByteArray rowsBefore = bytesOf("SinseiT32.dat");
    {
        Settings settings(AppKey());
        settings.writeText(kSetting, QStringLiteral("UPDATEKANRI"), QStringLiteral("YES"));
        settings.writeText(kSetting, QStringLiteral("PROXY"), QStringLiteral("NO"));
        settings.writeInteger(kSetting, QStringLiteral("PROXY_PORT"), 1);
    }

    // The second run must overwrite the registry from the row: 0x880 gives SEIREKI and PROXY YES
    // and UPDATEKANRI NO, and the port becomes the row's 3128.
    EnsureTables(folder());
    EXPECT_EQ(setting("SEIREKI"), QStringLiteral("YES"));
    EXPECT_EQ(setting("UPDATEKANRI"), QStringLiteral("NO"));
    EXPECT_EQ(setting("PROXY"), QStringLiteral("YES"));
    EXPECT_EQ(setting("PROXY_ADDRESS"), QStringLiteral("proxy.example.com"));
    EXPECT_EQ(setting("PROXY_PORT"), QStringLiteral("3128"));
    const OpcfgRow row = opcfg();
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.flags, 0x880);
    // Four files means the second run made no table and left no temporary one.
    EXPECT_EQ(test::FilesIn(folder()).size(), 4);
    EXPECT_EQ(bytesOf("SinseiT13.dat"), casesBefore);
    EXPECT_EQ(bytesOf("SinseiT32.dat"), rowsBefore);
}

// The stored address and port reach the registry only when 0x800 is set; otherwise the address is
// empty and the port 80. UPDATEKANRI follows 0x400 in every case.
TEST_F(EnsureTablesTest, LoadingTheRowFollowsTheProxyBitOnly)
{
    EnsureTables(folder());
    struct Case {
        qint64 flags;
        const char* storedAddress;
        int storedPort;
        const char* proxy;
        const char* address;
        const char* port;
    } const cases[] = {
        {0x800, "", 8080, "YES", "", "8080"},
        {0x400, "proxy.example.com", 3128, "NO", "", "80"},
        {0xC80, "proxy.example.com", 3128, "YES", "proxy.example.com", "3128"},
    };
    for (const Case& c : cases) {
        writeOpcfg(c.flags, QString::fromLatin1(c.storedAddress), c.storedPort);
        LoadSharedSettings(folder());
        EXPECT_EQ(setting("PROXY"), QString::fromLatin1(c.proxy)) << c.flags;
        EXPECT_EQ(setting("PROXY_ADDRESS"), QString::fromLatin1(c.address)) << c.flags;
        EXPECT_EQ(setting("PROXY_PORT"), QString::fromLatin1(c.port)) << c.flags;
        EXPECT_EQ(setting("UPDATEKANRI"), (c.flags & 0x400) ? QStringLiteral("YES") : QStringLiteral("NO"));
        // The row keeps what it holds.
        EXPECT_EQ(opcfg().address, QString::fromLatin1(c.storedAddress));
    }
}

TEST_F(EnsureTablesTest, APortOutsideItsColumnIsRefusedAndNothingIsStored)
{
    // 40000 does not fit PROXY_PORT, a smallint column in kSchema, so the whole start-up must fail
    // and leave no row.
    Settings(AppKey()).writeInteger(kSetting, QStringLiteral("PROXY_PORT"), 40000);
    EXPECT_THROW(EnsureTables(folder()), DataAccessError);
    EXPECT_EQ(opcfg().rows, 0);
}

// The columns the case table gained for the claim on a chosen day, the last of its layout.
const QStringList kClaimColumns = {
    QStringLiteral("BUNDAN"), QStringLiteral("SEIKYU_DAY"), QStringLiteral("SITTA_DAY"), QStringLiteral("SAIKOKU_DAY")};

// The case table's layout before the claim's columns.
TableDef caseTableBeforeTheClaim()
{
    // Columns are removed from the end in reverse list order, SAIKOKU_DAY first. The check
    // confirms the claim columns really are the table's last four.
    TableDef layout = SinseiT13Def();
    for (auto column = kClaimColumns.rbegin(); column != kClaimColumns.rend(); ++column) {
        EXPECT_EQ(layout.fields.back().name, *column);
        layout.fields.pop_back();
    }
    return layout;
}

// Writes a case table of an older layout: none has the claim's columns; the one before them has
// everything else, the older ones lack KABARAI_HOUTEI, and the oldest CHECKBOX or the primary index
// as well.
void writeOldCaseTable(
    const QString& folder, bool withCheckbox, bool withIndex, int keisanKind = 3, bool withStatutoryChoice = false)
{
    // The pops rely on kSchema's order: KABARAI_HOUTEI is last before the claim columns and
    // CHECKBOX right before it.
    TableDef old = caseTableBeforeTheClaim();
    ASSERT_EQ(old.fields.back().name, QStringLiteral("KABARAI_HOUTEI"));
    if (!withStatutoryChoice)
        old.fields.pop_back();
    if (!withCheckbox)
        old.fields.pop_back();
    if (!withIndex)
        old.primaryKey.clear();
    // Older tables held the day-count method as a 32-bit integer.
    old.fields[6].type = FieldType::Integer;
    Database database(folder);
    database.createTable(old);
    Table table(database, TableName::SinseiT13());
    table.open();
    // Written out of key order so that reading 0, 2, 4 back shows the converted table is read in
    // key order, including for the layout without an index.
    for (int seq : {4, 0, 2}) {
        table.append();
        table.setInteger(QStringLiteral("CODE"), 9999);
        table.setInteger(QStringLiteral("SEQ"), seq);
        table.setString(QStringLiteral("NAME"), QStringLiteral("債務者%1").arg(seq));
        table.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者%1").arg(seq));
        table.setString(QStringLiteral("BIKO"), QStringLiteral("備考"));
        table.setDate(QStringLiteral("START_DAY"), 40000 + seq);
        // Only case 2 takes keisanKind, so an out-of-range value spoils exactly one row.
        table.setInteger(QStringLiteral("KEISAN_KIND"), seq == 2 ? keisanKind : 1);
        table.setFloat(QStringLiteral("RIRITSU"), 29.2);
        table.setFloat(QStringLiteral("KABARAI_RIRITSU"), 5);
        table.setInteger(QStringLiteral("START_KARI"), 1000 * seq);
        table.setInteger(QStringLiteral("NOW_ZAN"), 7);
        table.setInteger(QStringLiteral("HIKINAOSIGO_ZAN"), 8);
        table.setBoolean(QStringLiteral("SYONITI_UMU"), seq != 2);
        table.setInteger(QStringLiteral("HIKI_RIRITU"), 500000);
        table.setInteger(QStringLiteral("SEISAN_KIND"), 1);
        if (withCheckbox)
            table.setInteger(QStringLiteral("CHECKBOX"), 1);
        if (withStatutoryChoice)
            table.setInteger(QStringLiteral("KABARAI_HOUTEI"), 1);
        table.post();
    }
}

const QStringList kFourTables = {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"),
    QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")};

// The three cases writeOldCaseTable wrote, in the current layout.
void expectConvertedCases(const QString& caseFolder, bool withCheckbox, bool withStatutoryChoice = false)
{
    // The table must have the current columns and key, not only the old rows.
    expectSchema(caseFolder, TableName::SinseiT13());
    Database database(caseFolder);
    Table cases(database, TableName::SinseiT13());
    cases.open();
    std::vector<qint64> seqs;
    for (bool more = cases.first(); more; more = cases.next()) {
        const qint64 seq = cases.asInteger(QStringLiteral("SEQ"));
        seqs.push_back(seq);
        EXPECT_EQ(cases.asInteger(QStringLiteral("CODE")), 9999);
        EXPECT_EQ(cases.asString(QStringLiteral("NAME")), QStringLiteral("債務者%1").arg(seq));
        EXPECT_EQ(cases.asString(QStringLiteral("GYOSYA_NAME")), QStringLiteral("債権者%1").arg(seq));
        EXPECT_EQ(cases.asString(QStringLiteral("BIKO")), QStringLiteral("備考"));
        EXPECT_EQ(cases.asDate(QStringLiteral("START_DAY")), 40000 + seq);
        EXPECT_EQ(cases.asInteger(QStringLiteral("KEISAN_KIND")), seq == 2 ? 3 : 1);
        EXPECT_EQ(cases.asFloat(QStringLiteral("RIRITSU")), 29.2);
        EXPECT_EQ(cases.asFloat(QStringLiteral("KABARAI_RIRITSU")), 5.0);
        EXPECT_EQ(cases.asInteger(QStringLiteral("START_KARI")), 1000 * seq);
        EXPECT_EQ(cases.asInteger(QStringLiteral("NOW_ZAN")), 7);
        EXPECT_EQ(cases.asInteger(QStringLiteral("HIKINAOSIGO_ZAN")), 8);
        EXPECT_EQ(cases.asBoolean(QStringLiteral("SYONITI_UMU")), seq != 2);
        EXPECT_EQ(cases.asInteger(QStringLiteral("HIKI_RIRITU")), 500000);
        EXPECT_EQ(cases.asInteger(QStringLiteral("SEISAN_KIND")), 1);
        // An old table without CHECKBOX or KABARAI_HOUTEI must give 0 in the new column.
        EXPECT_EQ(cases.asInteger(QStringLiteral("CHECKBOX")), withCheckbox ? 1 : 0);
        EXPECT_EQ(cases.asInteger(QStringLiteral("KABARAI_HOUTEI")), withStatutoryChoice ? 1 : 0);
        // Added claim columns must hold 0, not null.
        for (const QString& column : kClaimColumns) {
            EXPECT_EQ(cases.asInteger(column), 0) << column.toStdString();
            EXPECT_FALSE(cases.isNull(column)) << column.toStdString();
        }
    }
    // The rows were written as 4, 0, 2, so this order comes from the key.
    EXPECT_EQ(seqs, (std::vector<qint64> {0, 2, 4}));
    // The converted table must answer a lookup by its two-column key.
    EXPECT_TRUE(cases.findKey({9999, 2}));
}

// The cases under the case table's own name, in whichever layout.
std::vector<qint64> caseNumbersIn(const QString& caseFolder)
{
    Database database(caseFolder);
    Table cases(database, TableName::SinseiT13());
    cases.open();
    std::vector<qint64> seqs;
    for (bool more = cases.first(); more; more = cases.next())
        seqs.push_back(cases.asInteger(QStringLiteral("SEQ")));
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

TEST_P(EnsureTablesStoreTest, AnOldCaseTableIsConvertedKeepingEveryCase)
{
    struct Layout {
        const char* name;
        bool withCheckbox;
        bool withIndex;
        bool withStatutoryChoice;
    } const layouts[] = {
        {"nocheckbox", false, true, false},
        {"noindex", true, false, false},
        {"nostatutorychoice", true, true, false},
        {"noclaimcolumns", true, true, true},
    };
    for (const Layout& layout : layouts) {
        // Each layout gets its own empty database, so one conversion cannot affect the next.
        const QString caseFolder = freshDatabase(QString::fromLatin1(layout.name));
        writeOldCaseTable(caseFolder, layout.withCheckbox, layout.withIndex, 3, layout.withStatutoryChoice);

        EnsureTables(caseFolder);
        EXPECT_EQ(tableFilesIn(caseFolder), kFourTables) << layout.name;
        expectConvertedCases(caseFolder, layout.withCheckbox, layout.withStatutoryChoice);
    }
}

TEST_P(EnsureTablesStoreTest, AConversionCutOffAfterAnyStepKeepsEveryCaseAndTheNextStartFinishesIt)
{
    for (const ConversionStep step :
        {ConversionStep::NewTableMade, ConversionStep::RowsCopied, ConversionStep::OldTableReplaced}) {
        const int number = static_cast<int>(step);
        const QString caseFolder = freshDatabase(QStringLiteral("step%1").arg(number));
        writeOldCaseTable(caseFolder, false, true);

        // A process of its own, ended at once after the step: nothing of it cleans up.
        QProcess stopped;
        // The helper converts and then ends its process after the given step, printing "stopped",
        // so no clean-up code of the conversion runs.
        stopped.start(test::DbHelperPath(), {QStringLiteral("convert-stop"), caseFolder, QString::number(number)});
        ASSERT_TRUE(stopped.waitForFinished(60000));
        ASSERT_EQ(QString::fromUtf8(stopped.readAllStandardOutput()).trimmed(), QStringLiteral("stopped")) << number;
        // After any step, the table under the case table's own name still holds all three cases.
        EXPECT_EQ(caseNumbersIn(caseFolder), (std::vector<qint64> {0, 2, 4})) << "right after step " << number;
        // Before the rename the new table lies beside the old one under a temporary name.
        const QStringList left = tableFilesIn(caseFolder);
        // Once the old table is replaced, only the new one remains. Before that, two tables exist
        // and the test expects the temporary one to be listed first.
        if (step == ConversionStep::OldTableReplaced) {
            EXPECT_EQ(left, QStringList {QStringLiteral("SinseiT13.dat")});
        } else {
            ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(left[0].startsWith(QStringLiteral(".SinseiT13~"))) << left[0].toStdString();
        }

        // The next start must finish the work, leaving exactly the four tables and every case
        // converted.
        EnsureTables(caseFolder);
        EXPECT_EQ(tableFilesIn(caseFolder), kFourTables) << number;
        expectConvertedCases(caseFolder, false);
    }
}

TEST_F(EnsureTablesTest, ACaseTableLeftByAnEarlierVersionsCutOffConversionIsFound)
{
    struct Case {
        const char* what;
        // Both cases leave a copy named "SinseiT13b" in the current layout. Only the second also
        // has a whole old table beside a copy missing case 4.
        bool oldTableThere; // cut off during the copy: the old table is whole, the copy is not
    } const cases[] = {
        {"cut off between deleting the old table and renaming the copy", false},
        {"cut off while copying", true},
    };
    for (const Case& c : cases) {
        const QString caseFolder
            = folder() + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(caseFolder));
        // The copy that version made: the current layout under the name "SinseiT13b".
        writeOldCaseTable(caseFolder, false, true);
        // Converting first means the renamed file is a current-layout copy, like the one the
        // earlier version would have made.
        EnsureTables(caseFolder);
        ASSERT_TRUE(
            QFile::rename(caseFolder + QStringLiteral("SinseiT13.dat"), caseFolder + QStringLiteral("SinseiT13b.dat")));
        if (c.oldTableThere) {
            Database database(caseFolder);
            Table copy(database, QStringLiteral("SinseiT13b"));
            copy.open();
            ASSERT_TRUE(copy.findKey({9999, 4}));
            // Removing case 4 makes the copy incomplete, as if the copy had stopped part way.
            copy.deleteRecord();
            copy.close();
            // The rename moved the case table away, so the old table is written again whole.
            writeOldCaseTable(caseFolder, false, true);
        }

        EnsureTables(caseFolder);
        // FilesIn is used directly because this test runs only on a folder; the leftover
        // "SinseiT13b" must be gone.
        EXPECT_EQ(test::FilesIn(caseFolder), kFourTables) << c.what;
        expectConvertedCases(caseFolder, false);
    }
}

TEST_P(EnsureTablesStoreTest, AFailedConversionLeavesTheOldTableAsItWasAndNothingElse)
{
    // A day-count method of 40000 does not fit the new table's 16-bit column.
    writeOldCaseTable(location(), false, true, 40000);
    // On the server there is no such file and before stays empty; that branch checks the table
    // instead.
    const QByteArray before = [&] {
        QFile file(folder() + QStringLiteral("SinseiT13.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // A second start must fail the same way and still leave no temporary table behind.
    for (int start = 0; start < 2; ++start) {
        EXPECT_THROW(EnsureTables(location()), DataAccessError);
        EXPECT_EQ(tableFilesIn(location()), QStringList {QStringLiteral("SinseiT13.dat")});
        if (onServer()) {
            Database database(location());
            Table cases(database, TableName::SinseiT13());
            cases.open();
            EXPECT_FALSE(cases.hasField(QStringLiteral("CHECKBOX"))) << "the old layout stays";
            ASSERT_TRUE(cases.findKey({9999, 2}));
            EXPECT_EQ(cases.asInteger(QStringLiteral("KEISAN_KIND")), 40000);
            EXPECT_EQ(caseNumbersIn(location()), (std::vector<qint64> {0, 2, 4}));
        } else {
            QFile file(folder() + QStringLiteral("SinseiT13.dat"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before);
        }
    }
}

// The history table's layout before the transaction marks.
TableDef historyTableBeforeTheMarks()
{
    // KUGIRI must be the last column; dropping it gives the layout before the marks.
    TableDef layout = SinseiT32Def();
    EXPECT_EQ(layout.fields.back().name, QStringLiteral("KUGIRI"));
    layout.fields.pop_back();
    return layout;
}

// A current case table with cases 0, 1 and 2, and a history table without KUGIRI holding 100, 0
// and 150 rows for them (more rows than the conversion writes in one statement).
void writeOldHistoryTable(const QString& folder)
{
    Database database(folder);
    database.createTable(SinseiT13Def());
    database.createTable(historyTableBeforeTheMarks());
    Table cases(database, TableName::SinseiT13());
    Table rows(database, TableName::SinseiT32());
    cases.open();
    rows.open();
    for (int seq : {0, 1, 2}) {
        cases.append();
        cases.setInteger(QStringLiteral("CODE"), 9999);
        cases.setInteger(QStringLiteral("SEQ"), seq);
        cases.post();
        // 100 + seq * 25 gives 100 rows for case 0 and 150 for case 2; case 1 gets none, for 250
        // rows in all.
        rows.appendRows(seq == 1 ? 0 : 100 + seq * 25, [&](std::int64_t i) {
            rows.setInteger(QStringLiteral("CODE"), 9999);
            rows.setInteger(QStringLiteral("SEQ"), seq);
            rows.setInteger(QStringLiteral("SEQNO"), i);
            rows.setDate(QStringLiteral("DATE"), static_cast<int>(38000 + i));
            rows.setInteger(QStringLiteral("KARIIRE"), i % 2 == 0 ? 1000 * i : 0);
            rows.setInteger(QStringLiteral("HENSAI"), i % 2 == 0 ? 0 : 500 + i);
            rows.setFloat(QStringLiteral("RIRITSU"), i < 50 ? 29.2 : 18.25);
        });
    }
}

// The rows writeOldHistoryTable wrote, in the current layout and unmarked.
void expectConvertedHistory(const QString& caseFolder)
{
    expectSchema(caseFolder, TableName::SinseiT32());
    Database database(caseFolder);
    Table rows(database, TableName::SinseiT32());
    rows.open();
    for (int seq : {0, 1, 2}) {
        // Limits the rows to one case by the first two key columns, so recordCount and first/next
        // cover that case only.
        rows.setRange({9999, seq});
        EXPECT_EQ(rows.recordCount(), seq == 1 ? 0 : 100 + seq * 25) << seq;
        std::int64_t i = 0;
        for (bool more = rows.first(); more; more = rows.next(), ++i) {
            EXPECT_EQ(rows.asInteger(QStringLiteral("SEQNO")), i);
            EXPECT_EQ(rows.asDate(QStringLiteral("DATE")), 38000 + i);
            EXPECT_EQ(rows.asInteger(QStringLiteral("KARIIRE")), i % 2 == 0 ? 1000 * i : 0);
            EXPECT_EQ(rows.asInteger(QStringLiteral("HENSAI")), i % 2 == 0 ? 0 : 500 + i);
            EXPECT_EQ(rows.asFloat(QStringLiteral("RIRITSU")), i < 50 ? 29.2 : 18.25);
            // Rows copied from a table without KUGIRI must hold 0, not null.
            EXPECT_EQ(rows.asInteger(QStringLiteral("KUGIRI")), 0);
            EXPECT_FALSE(rows.isNull(QStringLiteral("KUGIRI")));
        }
    }
}

TEST_P(EnsureTablesStoreTest, AnOldHistoryTableIsConvertedKeepingEveryRowUnmarked)
{
    writeOldHistoryTable(location());
    EnsureTables(location());
    EXPECT_EQ(tableFilesIn(location()), kFourTables);
    expectConvertedHistory(location());
}

TEST_P(EnsureTablesStoreTest, AHistoryConversionCutOffAfterAnyStepKeepsEveryRowAndTheNextStartFinishesIt)
{
    for (const ConversionStep step :
        {ConversionStep::NewTableMade, ConversionStep::RowsCopied, ConversionStep::OldTableReplaced}) {
        const int number = static_cast<int>(step);
        const QString caseFolder = freshDatabase(QStringLiteral("step%1").arg(number));
        writeOldHistoryTable(caseFolder);

        QProcess stopped;
        stopped.start(test::DbHelperPath(), {QStringLiteral("convert-stop"), caseFolder, QString::number(number)});
        ASSERT_TRUE(stopped.waitForFinished(60000));
        ASSERT_EQ(QString::fromUtf8(stopped.readAllStandardOutput()).trimmed(), QStringLiteral("stopped")) << number;
        {
            Database database(caseFolder);
            Table rows(database, TableName::SinseiT32());
            rows.open();
            // 250 = 100 + 0 + 150. No row is lost at any step.
            EXPECT_EQ(rows.recordCount(), 250) << "right after step " << number;
        }
        if (step != ConversionStep::OldTableReplaced) {
            const QStringList left = tableFilesIn(caseFolder);
            // The temporary history table plus the two real tables. The temporary one is expected
            // first in the sorted list.
            ASSERT_EQ(left.size(), 3) << left.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(left[0].startsWith(QStringLiteral(".SinseiT32~"))) << left[0].toStdString();
        }

        EnsureTables(caseFolder);
        EXPECT_EQ(tableFilesIn(caseFolder), kFourTables) << number;
        expectConvertedHistory(caseFolder);
    }
}

// A program of the version before the claim on a chosen day, working on a folder this version
// converted: it finds every column it knows and the index, so it takes neither table for an older
// one; its save edits the case row in place, so the columns it does not know keep their values.
// Its history rows, which it deletes and writes anew, come back unmarked.
TEST_P(EnsureTablesStoreTest, AProgramOfTheVersionBeforeKeepsWorkingOnAConvertedDatabase)
{
    const QString folder = location();
    // Starts from the layout just before the claim columns, with CHECKBOX, index and
    // KABARAI_HOUTEI all present.
    writeOldCaseTable(folder, true, true, 3, true);
    EnsureTables(folder);
    {
        Database database(folder);
        Table cases(database, TableName::SinseiT13());
        Table rows(database, TableName::SinseiT32());
        cases.open();
        rows.open();
        ASSERT_TRUE(cases.findKey({9999, 2}));
        cases.edit();
        // These claim values and the marked history rows below are what the older program must not
        // lose or carry back.
        cases.setInteger(QStringLiteral("BUNDAN"), 1);
        cases.setDate(QStringLiteral("SEIKYU_DAY"), 46000);
        cases.setDate(QStringLiteral("SITTA_DAY"), 45000);
        cases.setDate(QStringLiteral("SAIKOKU_DAY"), 45500);
        cases.post();
        for (int seqno : {0, 1}) {
            rows.append();
            rows.setInteger(QStringLiteral("CODE"), 9999);
            rows.setInteger(QStringLiteral("SEQ"), 2);
            rows.setInteger(QStringLiteral("SEQNO"), seqno);
            rows.setInteger(QStringLiteral("KUGIRI"), seqno);
            rows.post();
        }
    }

    // What its start-up looks for.
    for (const TableDef& layout : {caseTableBeforeTheClaim(), historyTableBeforeTheMarks()}) {
        Database database(folder);
        Table table(database, layout.name);
        table.open();
        for (const FieldDef& field : layout.fields)
            EXPECT_TRUE(table.hasField(field.name)) << field.name.toStdString();
        // A lookup on a one-column key prefix must not throw, since the older program uses the
        // primary index this way.
        EXPECT_NO_THROW(table.findKey({1})) << layout.name.toStdString();
    }
    // Its save: the case row edited through the columns it knows, the history rows replaced.
    {
        Database database(folder);
        Table cases(database, TableName::SinseiT13());
        Table rows(database, TableName::SinseiT32());
        cases.open();
        rows.open();
        // The row edit, the range emptying and the re-append are committed together.
        Transaction transaction(database);
        ASSERT_TRUE(cases.findKey({9999, 2}));
        cases.edit();
        cases.setString(QStringLiteral("BIKO"), QStringLiteral("古い版で保存"));
        cases.post();
        rows.setRange({9999, 2});
        // Removes the case's two marked rows, so the three new ones replace them.
        rows.emptyRange();
        rows.appendRows(3, [&](std::int64_t i) {
            rows.setInteger(QStringLiteral("CODE"), 9999);
            rows.setInteger(QStringLiteral("SEQ"), 2);
            rows.setInteger(QStringLiteral("SEQNO"), i);
            rows.setDate(QStringLiteral("DATE"), static_cast<int>(40000 + i));
            rows.setInteger(QStringLiteral("HENSAI"), 1000);
            rows.setFloat(QStringLiteral("RIRITSU"), 18.0);
        });
        transaction.commit();
    }
    // And this version reads it all.
    const std::optional<StoredCase> loaded = LoadCase(folder, 2);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->attributes.BIKO, "古い版で保存");
    // The edit touched only BIKO, so columns the older program does not know keep what this
    // version wrote.
    EXPECT_EQ(loaded->attributes.KABARAI_HOUTEI, 1);
    EXPECT_EQ(loaded->attributes.BUNDAN, 1);
    EXPECT_EQ(loaded->attributes.SEIKYU_DAY, 46000);
    EXPECT_EQ(loaded->attributes.SITTA_DAY, 45000);
    EXPECT_EQ(loaded->attributes.SAIKOKU_DAY, 45500);
    ASSERT_EQ(loaded->history.size(), 3u);
    for (const T_RIREKI_REC& row : loaded->history)
        EXPECT_EQ(row.KUGIRI, 0);
}

TEST_F(EnsureTablesTest, ADamagedSettingsTableIsReportedByName)
{
    EnsureTables(folder());
    // The table file is overwritten with 4096 bytes of one repeated byte, so it can no longer be
    // read as a table.
    test::WriteFile(folder() + QStringLiteral("Opcfg.dat"), QByteArray(4096, '\x5a'));
    try {
        EnsureTables(folder());
        FAIL();
    } catch (const EngineError& error) {
        // The failure must name the damaged table, not only report a generic error.
        EXPECT_EQ(error.code, EngineCode::DamagedTable);
        EXPECT_EQ(error.table, QStringLiteral("Opcfg"));
    }
}

} // namespace
} // namespace rivola
