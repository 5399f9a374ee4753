/*
 * Keeps the registry of PCs that share a database folder in table CSConM, one row per PC under key
 * (VER 0, installation code). InstallationCode makes and keeps this PC's random number in its own
 * settings, and RegisterThisPc uses it to find, refresh or add the PC's row inside one write
 * transaction. RegisteredPcs and UpToDateServerVersions only read the table, and DeletePcRegistry
 * drops it whole.
 */
#include "db/pcregistry.h"

#include "db/location.h"
#include "db/storedvalues.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "platform/os/pcname.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <limits>

namespace rivola {

namespace {

const QString kConst = QStringLiteral("CONST");
const QString kInstallationCode = QStringLiteral("InstallationCode");

} // namespace

int InstallationCode()
{
    Settings settings(VersionKey());
    // Zero marks "not made yet", so any stored non-zero value, negative included, is this PC's
    // code.
    const int stored = settings.readInteger(kConst, kInstallationCode, 0);
    if (stored != 0)
        return stored;
    // bounded(1, max) yields 1 to max-1, so a new code is never zero.
    const int code = static_cast<int>(QRandomGenerator::system()->bounded(1, std::numeric_limits<int>::max()));
    settings.writeInteger(kConst, kInstallationCode, code);
    return code;
}

bool UpToDate()
{
    const Settings settings(VersionKey());
    return settings.readText(kConst, QStringLiteral("NowVersion"), QStringLiteral("保有"))
        == settings.readText(kConst, QStringLiteral("Version"), QStringLiteral("最新"));
}

void RegisterThisPc(const QString& programVersion, DayNumber today)
{
    const int code = InstallationCode();
    if (code == 0)
        return;
    const bool client = IsClient();
    // A client never records itself as up to date: a new client row gets false, and an existing
    // row keeps the VERUPFLG a former server run of this PC left there.
    const bool upToDate = client ? false : UpToDate();
    // The column keeps 30 bytes; a longer name is compared as it was stored.
    const QString pcName = CutToSjisBytes(PcName(), 30);

    Database database(DatabaseFolder());
    Table pcs(database, TableName::CSConM());
    pcs.open();
    // Looking for the row and writing it in one write transaction: two programs of this PC
    // starting at the same moment would otherwise both add the row, and one would fail.
    Transaction transaction(database);
    if (pcs.findKey({0, code})) {
        if (pcs.asString(QStringLiteral("PCNAME")) != pcName)
            return; // another computer's row under the same code
        pcs.edit();
        pcs.setString(QStringLiteral("VERSION"), programVersion);
        if (!client)
            pcs.setBoolean(QStringLiteral("VERUPFLG"), upToDate);
        pcs.setBoolean(QStringLiteral("CS_KUBUN"), client);
        pcs.post();
        transaction.commit();
        return;
    }
    pcs.append();
    // VER 0 puts the row in the range RegisteredPcs reads.
    pcs.setInteger(QStringLiteral("VER"), 0);
    pcs.setInteger(QStringLiteral("CODE"), code);
    pcs.setString(QStringLiteral("PCNAME"), pcName);
    pcs.setBoolean(QStringLiteral("CS_KUBUN"), client);
    pcs.setDate(QStringLiteral("CreateDate"), today);
    pcs.setString(QStringLiteral("VERSION"), programVersion);
    pcs.setBoolean(QStringLiteral("VERUPFLG"), upToDate);
    pcs.post();
    transaction.commit();
}

void RegisterThisPc()
{
    RegisterThisPc(FileVersionText(QCoreApplication::applicationFilePath()), Today());
}

std::vector<RegisteredPc> RegisteredPcs(const QString& databaseFolder)
{
    Database database(databaseFolder);
    Table pcs(database, TableName::CSConM());
    pcs.open();
    // Only rows with VER 0 are listed.
    pcs.setRange({0});
    std::vector<RegisteredPc> list;
    for (bool more = pcs.first(); more; more = pcs.next()) {
        list.push_back({pcs.asString(QStringLiteral("PCNAME")), pcs.asBoolean(QStringLiteral("CS_KUBUN")),
            pcs.asString(QStringLiteral("VERSION"))});
    }
    return list;
}

std::vector<QString> UpToDateServerVersions(const QString& databaseFolder)
{
    Database database(databaseFolder);
    Table pcs(database, TableName::CSConM());
    pcs.open();
    std::vector<QString> versions;
    // Unlike RegisteredPcs, every row is read, whatever its VER.
    for (bool more = pcs.first(); more; more = pcs.next()) {
        // Both tests are needed because a client row can still carry VERUPFLG true from a server
        // run. Example: rows (server, true, "2.1") and (client, true, "2.0") give ["2.1"].
        if (!pcs.asBoolean(QStringLiteral("CS_KUBUN")) && pcs.asBoolean(QStringLiteral("VERUPFLG")))
            versions.push_back(pcs.asString(QStringLiteral("VERSION")));
    }
    return versions;
}

void DeletePcRegistry(const QString& databaseFolder)
{
    Database database(databaseFolder);
    // Checking first makes a folder without the table no error.
    if (database.tableExists(TableName::CSConM()))
        database.deleteTable(TableName::CSConM());
}

} // namespace rivola
