/*
 * Copies the settings shared by the PCs of a database folder between this PC's section SETTING and
 * the single Opcfg row. StoreSharedSettings packs three yes/no values into bits of
 * HENSAIHOUHOU_TAB and writes them with the proxy address and port. LoadSharedSettings unpacks
 * them again. Example: SEIREKI and PROXY on give 0x80 | 0x800 = 0x880.
 */
#include "db/sharedsettings.h"

#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "platform/os/settings.h"

namespace rivola {

namespace {

const QString kSection = QStringLiteral("SETTING");
constexpr int kDefaultProxyPort = 80;

} // namespace

void StoreSharedSettings(const QString& databaseFolder)
{
    // Starting at zero means the whole field is written, so any other bits the row held are
    // cleared.
    int flags = 0;
    QString address;
    int port = kDefaultProxyPort;
    {
        const Settings settings(AppKey());
        if (settings.readYesNo(kSection, QStringLiteral("SEIREKI"), false))
            flags |= SharedFlag::Seireki;
        if (settings.readYesNo(kSection, QStringLiteral("UPDATEKANRI"), false))
            flags |= SharedFlag::UpdateKanri;
        if (settings.readYesNo(kSection, QStringLiteral("PROXY"), false))
            flags |= SharedFlag::Proxy;
        address = settings.readText(kSection, QStringLiteral("PROXY_ADDRESS"));
        // A missing PROXY_PORT becomes port 80.
        port = settings.readInteger(kSection, QStringLiteral("PROXY_PORT"), kDefaultProxyPort);
    }

    Database database(databaseFolder);
    Table opcfg(database, TableName::Opcfg());
    opcfg.open();
    // Looking for the row and writing it in one write transaction: two PCs seeding an empty table
    // at the same moment make one row, the second one's values written over the first's.
    Transaction transaction(database);
    // With several rows, only the first is edited.
    opcfg.first();
    opcfg.edit(); // an empty table gets its row here
    opcfg.setString(QStringLiteral("PROXY_ADDRESS"), address);
    opcfg.setInteger(QStringLiteral("PROXY_PORT"), port);
    opcfg.setInteger(QStringLiteral("HENSAIHOUHOU_TAB"), flags);
    opcfg.post();
    transaction.commit();
}

void LoadSharedSettings(const QString& databaseFolder)
{
    int flags = 0;
    QString address;
    int port = 0;
    {
        Database database(databaseFolder);
        Table opcfg(database, TableName::Opcfg());
        opcfg.open();
        opcfg.first();
        // Bits other than the three flags are ignored here.
        flags = static_cast<int>(opcfg.asInteger(QStringLiteral("HENSAIHOUHOU_TAB")));
        address = opcfg.asString(QStringLiteral("PROXY_ADDRESS"));
        port = static_cast<int>(opcfg.asInteger(QStringLiteral("PROXY_PORT")));
    }

    Settings settings(AppKey());
    settings.writeYesNo(kSection, QStringLiteral("SEIREKI"), (flags & SharedFlag::Seireki) != 0);
    settings.writeYesNo(kSection, QStringLiteral("UPDATEKANRI"), (flags & SharedFlag::UpdateKanri) != 0);
    const bool proxy = (flags & SharedFlag::Proxy) != 0;
    settings.writeYesNo(kSection, QStringLiteral("PROXY"), proxy);
    // With the proxy off, the stored address and port are not copied: the address is emptied and
    // the port reset to 80.
    settings.writeText(kSection, QStringLiteral("PROXY_ADDRESS"), proxy ? address : QString());
    settings.writeInteger(kSection, QStringLiteral("PROXY_PORT"), proxy ? port : kDefaultProxyPort);
}

} // namespace rivola
