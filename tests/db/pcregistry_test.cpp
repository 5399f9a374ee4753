#include "db/ensuretables.h"
#include "db/location.h"
#include "db/pcregistry.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "platform/os/pcname.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"
#include "tests/support/testserver.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kConst = QStringLiteral("CONST");

struct PcRow {
    qint64 code = 0;
    QString pcName;
    bool client = false;
    int createDate = 0;
    QString version;
    bool upToDate = false;
};

// Each test runs on a temporary folder and on a new database of the tests' own server.
class PcRegistryTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (onServer()) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
        test::ResetDbSettings();
        SetDatabaseFolder(folder());
        SetIsClient(false);
        EnsureTables(folder());
    }
    bool onServer() const { return GetParam() == Store::Server; }
    // The database: the folder, or the server's address.
    QString folder() const { return onServer() ? m_address : m_dir.path() + QLatin1Char('/'); }
    bool tableExists(const QString& table) const { return Database(folder()).tableExists(table); }

    std::vector<PcRow> rows() const
    {
        Database database(folder());
        Table table(database, TableName::CSConM());
        table.open();
        std::vector<PcRow> result;
        for (bool more = table.first(); more; more = table.next()) {
            EXPECT_EQ(table.asInteger(QStringLiteral("VER")), 0);
            result.push_back(PcRow {table.asInteger(QStringLiteral("CODE")), table.asString(QStringLiteral("PCNAME")),
                table.asBoolean(QStringLiteral("CS_KUBUN")), table.asDate(QStringLiteral("CreateDate")),
                table.asString(QStringLiteral("VERSION")), table.asBoolean(QStringLiteral("VERUPFLG"))});
        }
        return result;
    }
    void setVersions(const char* nowVersion, const char* version)
    {
        Settings settings(VersionKey());
        if (nowVersion)
            settings.writeText(kConst, QStringLiteral("NowVersion"), QString::fromUtf8(nowVersion));
        if (version)
            settings.writeText(kConst, QStringLiteral("Version"), QString::fromUtf8(version));
    }

    QTemporaryDir m_dir;
    QString m_address;
};

INSTANTIATE_TEST_SUITE_P(Stores, PcRegistryTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

TEST_P(PcRegistryTest, TheInstallationCodeIsMadeOnceAndKeptInTheVersionKey)
{
    const int code = InstallationCode();
    EXPECT_NE(code, 0);
    EXPECT_EQ(InstallationCode(), code);
    EXPECT_EQ(Settings(VersionKey()).readInteger(kConst, QStringLiteral("InstallationCode"), 0), code);
    // A damaged value is replaced by a new code.
    Settings(VersionKey()).writeText(kConst, QStringLiteral("InstallationCode"), QStringLiteral("x"));
    EXPECT_NE(InstallationCode(), 0);
}

TEST_P(PcRegistryTest, UpToDateComparesTheTwoVersionValuesWithTheirDefaults)
{
    struct Case {
        const char* nowVersion;
        const char* version;
        bool upToDate;
    } const cases[] = {
        {nullptr, nullptr, false}, // "保有" against "最新"
        {"1.0.1.2", "1.0.1.2", true},
        {"1.0.1.2", "1.0.1.3", false},
        {"最新", nullptr, true},
        {nullptr, "保有", true},
    };
    for (const Case& c : cases) {
        test::ResetDbSettings();
        setVersions(c.nowVersion, c.version);
        EXPECT_EQ(UpToDate(), c.upToDate)
            << (c.nowVersion ? c.nowVersion : "-") << " " << (c.version ? c.version : "-");
    }
}

TEST_P(PcRegistryTest, AServerAddsItsRowOnceAndRefreshesIt)
{
    setVersions("1.0.1.2", "1.0.1.3");
    RegisterThisPc(QStringLiteral("1.0.1.2"), 45000);
    std::vector<PcRow> registered = rows();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].code, InstallationCode());
    EXPECT_EQ(registered[0].pcName, CutToSjisBytes(PcName(), 30));
    EXPECT_FALSE(registered[0].client);
    EXPECT_EQ(registered[0].createDate, 45000);
    EXPECT_EQ(registered[0].version, QStringLiteral("1.0.1.2"));
    EXPECT_FALSE(registered[0].upToDate);

    // The program updated: the next start rewrites the version and, once "Version" matches, the flag.
    setVersions("1.0.1.3", "1.0.1.3");
    RegisterThisPc(QStringLiteral("1.0.1.3"), 45100);
    registered = rows();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].createDate, 45000);
    EXPECT_EQ(registered[0].version, QStringLiteral("1.0.1.3"));
    EXPECT_TRUE(registered[0].upToDate);
}

TEST_P(PcRegistryTest, AClientWritesFalseIntoANewRowAndKeepsTheFlagOfItsRow)
{
    setVersions("1.0.1.2", "1.0.1.2");
    SetIsClient(true);
    RegisterThisPc(QStringLiteral("1.0.1.2"), 45000);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(rows()[0].client);
    EXPECT_FALSE(rows()[0].upToDate);

    // The same PC as a server sets the flag; as a client again it leaves it.
    SetIsClient(false);
    RegisterThisPc(QStringLiteral("1.0.1.2"), 45001);
    EXPECT_FALSE(rows()[0].client);
    EXPECT_TRUE(rows()[0].upToDate);
    SetIsClient(true);
    setVersions("1.0.1.2", "1.0.2.0");
    RegisterThisPc(QStringLiteral("1.0.1.9"), 45002);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(rows()[0].client);
    EXPECT_TRUE(rows()[0].upToDate);
    EXPECT_EQ(rows()[0].version, QStringLiteral("1.0.1.9"));
}

TEST_P(PcRegistryTest, ARowOfAnotherComputerUnderTheSameCodeIsLeftAlone)
{
    {
        Database database(folder());
        Table table(database, TableName::CSConM());
        table.open();
        table.append();
        table.setInteger(QStringLiteral("VER"), 0);
        table.setInteger(QStringLiteral("CODE"), InstallationCode());
        table.setString(QStringLiteral("PCNAME"), QStringLiteral("OTHER-PC"));
        table.setBoolean(QStringLiteral("CS_KUBUN"), true);
        table.setString(QStringLiteral("VERSION"), QStringLiteral("0.9"));
        table.post();
    }
    RegisterThisPc(QStringLiteral("1.0.1.2"), 45000);
    const std::vector<PcRow> registered = rows();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].pcName, QStringLiteral("OTHER-PC"));
    EXPECT_TRUE(registered[0].client);
    EXPECT_EQ(registered[0].version, QStringLiteral("0.9"));
}

TEST_P(PcRegistryTest, UpToDateServerVersionsAreThoseOfServersOnTheirNewestVersionInKeyOrder)
{
    {
        Database database(folder());
        Table table(database, TableName::CSConM());
        table.open();
        const struct {
            int ver;
            int code;
            bool client;
            bool upToDate;
            const char* version;
        } rows[] = {
            {0, 30, false, true, "1.0.3"}, // listed
            {0, 10, false, true, "1.0.1"}, // listed, before code 30
            {0, 20, false, false, "1.0.2"}, // not on its newest version
            {0, 40, true, true, "1.0.4"}, // a client
            {1, 5, false, true, "1.1.0"}, // every row counts, not only those of VER 0
        };
        for (const auto& row : rows) {
            table.append();
            table.setInteger(QStringLiteral("VER"), row.ver);
            table.setInteger(QStringLiteral("CODE"), row.code);
            table.setString(QStringLiteral("PCNAME"), QStringLiteral("PC%1").arg(row.code));
            table.setBoolean(QStringLiteral("CS_KUBUN"), row.client);
            table.setString(QStringLiteral("VERSION"), QString::fromLatin1(row.version));
            table.setBoolean(QStringLiteral("VERUPFLG"), row.upToDate);
            table.post();
        }
    }
    EXPECT_EQ(UpToDateServerVersions(folder()),
        (std::vector<QString> {QStringLiteral("1.0.1"), QStringLiteral("1.0.3"), QStringLiteral("1.1.0")}));
    if (!onServer()) {
        EXPECT_EQ(UpToDateServerVersions(m_dir.path()).size(), 3u) << "the folder without a trailing separator";
    }
}

TEST_P(PcRegistryTest, DeletingTheRegistryRemovesOnlyItsTable)
{
    RegisterThisPc(QStringLiteral("1.0.1.2"), 45000);
    ASSERT_TRUE(tableExists(QStringLiteral("CSConM")));
    DeletePcRegistry(folder());
    EXPECT_FALSE(tableExists(QStringLiteral("CSConM")));
    EXPECT_TRUE(tableExists(QStringLiteral("SinseiT13")));
    EXPECT_TRUE(tableExists(QStringLiteral("SinseiT32")));
    EXPECT_TRUE(tableExists(QStringLiteral("Opcfg")));
    // A folder without the table is left as it is.
    EXPECT_NO_THROW(DeletePcRegistry(folder()));
    // The table made again is empty: the old registrations are gone.
    EnsureTables(folder());
    EXPECT_TRUE(rows().empty());
}

} // namespace
} // namespace rivola
