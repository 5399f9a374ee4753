#include "db/ensuretables.h"
#include "db/sharedsettings.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kSetting = QStringLiteral("SETTING");

class EnsureTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
    }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    struct OpcfgRow {
        int rows = 0;
        qint64 flags = 0;
        QString address;
        qint64 port = 0;
    };
    OpcfgRow opcfg() const
    {
        Database database(folder());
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
    void writeOpcfg(qint64 flags, const QString& address, int port) const
    {
        Database database(folder());
        Table table(database, TableName::Opcfg());
        table.open();
        table.first();
        table.edit();
        table.setInteger(QStringLiteral("HENSAIHOUHOU_TAB"), flags);
        table.setString(QStringLiteral("PROXY_ADDRESS"), address);
        table.setInteger(QStringLiteral("PROXY_PORT"), port);
        table.post();
    }
    static QString setting(const char* name)
    {
        return Settings(AppKey()).readText(kSetting, QString::fromLatin1(name), QStringLiteral("<missing>"));
    }

    QTemporaryDir m_dir;
};

TEST_F(EnsureTablesTest, AnEmptyFolderGetsFourTablesAndOneSettingsRowFromTheRegistry)
{
    EnsureTables(folder());
    EXPECT_EQ(test::FilesIn(folder()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
    const OpcfgRow row = opcfg();
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.flags, 0);
    EXPECT_EQ(row.address, QString());
    EXPECT_EQ(row.port, 80);

    Database database(folder());
    for (const TableDef& definition : {SinseiT13Def(), SinseiT32Def(), CSConMDef(), OpcfgDef()}) {
        Table table(database, definition.name);
        table.open();
        EXPECT_EQ(table.fields(), definition.fields) << definition.name.toStdString();
        EXPECT_EQ(table.hasPrimaryKey(), !definition.primaryKey.isEmpty());
    }
}

TEST_F(EnsureTablesTest, TheFlagWordTakesOneBitPerYesValue)
{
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
    writeOpcfg(0x800 | 0x80, QStringLiteral("proxy.example.com"), 3128);
    const QByteArray casesBefore = [&] {
        QFile file(folder() + QStringLiteral("SinseiT13.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        Settings settings(AppKey());
        settings.writeText(kSetting, QStringLiteral("UPDATEKANRI"), QStringLiteral("YES"));
        settings.writeText(kSetting, QStringLiteral("PROXY"), QStringLiteral("NO"));
        settings.writeInteger(kSetting, QStringLiteral("PROXY_PORT"), 1);
    }

    EnsureTables(folder());
    EXPECT_EQ(setting("SEIREKI"), QStringLiteral("YES"));
    EXPECT_EQ(setting("UPDATEKANRI"), QStringLiteral("NO"));
    EXPECT_EQ(setting("PROXY"), QStringLiteral("YES"));
    EXPECT_EQ(setting("PROXY_ADDRESS"), QStringLiteral("proxy.example.com"));
    EXPECT_EQ(setting("PROXY_PORT"), QStringLiteral("3128"));
    const OpcfgRow row = opcfg();
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.flags, 0x880);
    EXPECT_EQ(test::FilesIn(folder()).size(), 4);
    QFile cases(folder() + QStringLiteral("SinseiT13.dat"));
    ASSERT_TRUE(cases.open(QIODevice::ReadOnly));
    EXPECT_EQ(cases.readAll(), casesBefore);
}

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
    Settings(AppKey()).writeInteger(kSetting, QStringLiteral("PROXY_PORT"), 40000);
    EXPECT_THROW(EnsureTables(folder()), DataAccessError);
    EXPECT_EQ(opcfg().rows, 0);
}

// Writes a case table of an older layout: without CHECKBOX, or without the primary index.
void writeOldCaseTable(const QString& folder, bool withCheckbox, bool withIndex, int keisanKind = 3)
{
    TableDef old = SinseiT13Def();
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
    for (int seq : {4, 0, 2}) {
        table.append();
        table.setInteger(QStringLiteral("CODE"), 9999);
        table.setInteger(QStringLiteral("SEQ"), seq);
        table.setString(QStringLiteral("NAME"), QStringLiteral("債務者%1").arg(seq));
        table.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者%1").arg(seq));
        table.setString(QStringLiteral("BIKO"), QStringLiteral("備考"));
        table.setDate(QStringLiteral("START_DAY"), 40000 + seq);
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
        table.post();
    }
}

TEST_F(EnsureTablesTest, AnOldCaseTableIsConvertedKeepingEveryCase)
{
    for (const bool withCheckbox : {false, true}) {
        const QString caseFolder = folder() + (withCheckbox ? QStringLiteral("noindex/") : QStringLiteral("old/"));
        ASSERT_TRUE(QDir().mkpath(caseFolder));
        writeOldCaseTable(caseFolder, withCheckbox, withCheckbox ? false : true);

        EnsureTables(caseFolder);
        for (const QString& file : test::FilesIn(caseFolder))
            EXPECT_FALSE(file.startsWith(QStringLiteral("SinseiT13b"))) << file.toStdString();
        Database database(caseFolder);
        Table cases(database, TableName::SinseiT13());
        cases.open();
        EXPECT_EQ(cases.fields(), SinseiT13Def().fields);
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
            EXPECT_EQ(cases.asInteger(QStringLiteral("CHECKBOX")), withCheckbox ? 1 : 0);
        }
        EXPECT_EQ(seqs, (std::vector<qint64> {0, 2, 4}));
        EXPECT_TRUE(cases.findKey({9999, 2}));
    }
}

TEST_F(EnsureTablesTest, AFailedConversionLeavesTheOldTableAsItWas)
{
    // A day-count method of 40000 does not fit the new table's 16-bit column.
    writeOldCaseTable(folder(), false, true, 40000);
    const QByteArray before = [&] {
        QFile file(folder() + QStringLiteral("SinseiT13.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_THROW(EnsureTables(folder()), DataAccessError);
    QFile file(folder() + QStringLiteral("SinseiT13.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    Database database(folder());
    Table cases(database, TableName::SinseiT13());
    cases.open();
    EXPECT_FALSE(cases.hasField(QStringLiteral("CHECKBOX")));
    EXPECT_EQ(cases.recordCount(), 3);
    cases.close();
    // The half-made new table is still there; the next start meets it as a left-over.
    try {
        EnsureTables(folder());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::TableExists);
        EXPECT_EQ(error.table, QStringLiteral("SinseiT13b"));
    }
}

TEST_F(EnsureTablesTest, ADamagedSettingsTableIsReportedByName)
{
    EnsureTables(folder());
    test::WriteFile(folder() + QStringLiteral("Opcfg.dat"), QByteArray(4096, '\x5a'));
    try {
        EnsureTables(folder());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::DamagedTable);
        EXPECT_EQ(error.table, QStringLiteral("Opcfg"));
    }
}

} // namespace
} // namespace rivola
