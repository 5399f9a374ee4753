#include "db/ensuretables.h"

#include "db/sharedsettings.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"

#include <QFile>

namespace rivola {

namespace {

QString convertedName()
{
    return QStringLiteral("SinseiT13b");
}

// Old case tables lack CHECKBOX, or lack the primary index a lookup by case group needs.
bool isOldCaseTable(Database& database)
{
    Table cases(database, TableName::SinseiT13());
    cases.open();
    if (!cases.hasField(QStringLiteral("CHECKBOX")))
        return true;
    try {
        cases.findKey({1});
    } catch (const EngineError& error) {
        // Only a layout without the index marks the table as old; a lock or a damaged file is
        // reported like any other failure instead of starting a conversion.
        if (error.code != EngineCode::NoIndex)
            throw;
        return true;
    }
    return false;
}

void copyCaseRows(Database& database)
{
    Table from(database, TableName::SinseiT13());
    Table to(database, convertedName());
    from.open();
    to.open();
    const bool hasCheckbox = from.hasField(QStringLiteral("CHECKBOX"));
    // One transaction: a copy of thousands of rows does not wait on the disk for each row.
    Transaction transaction(database);
    for (bool more = from.first(); more; more = from.next()) {
        to.append();
        for (const char* name :
            {"CODE", "SEQ", "KEISAN_KIND", "START_KARI", "NOW_ZAN", "HIKINAOSIGO_ZAN", "HIKI_RIRITU", "SEISAN_KIND"}) {
            const QString field = QString::fromLatin1(name);
            to.setInteger(field, from.asInteger(field));
        }
        for (const char* name : {"NAME", "GYOSYA_NAME", "BIKO"}) {
            const QString field = QString::fromLatin1(name);
            to.setString(field, from.asString(field));
        }
        to.setDate(QStringLiteral("START_DAY"), from.asDate(QStringLiteral("START_DAY")));
        to.setFloat(QStringLiteral("RIRITSU"), from.asFloat(QStringLiteral("RIRITSU")));
        to.setFloat(QStringLiteral("KABARAI_RIRITSU"), from.asFloat(QStringLiteral("KABARAI_RIRITSU")));
        to.setBoolean(QStringLiteral("SYONITI_UMU"), from.asBoolean(QStringLiteral("SYONITI_UMU")));
        to.setInteger(QStringLiteral("CHECKBOX"), hasCheckbox ? from.asInteger(QStringLiteral("CHECKBOX")) : 0);
        to.post();
    }
    transaction.commit();
}

void convertCaseTable(Database& database)
{
    TableDef converted = SinseiT13Def();
    converted.name = convertedName();
    database.createTable(converted);
    copyCaseRows(database);
    database.deleteTable(TableName::SinseiT13());
    for (const QString& extension : {QStringLiteral(".dat"), QStringLiteral(".idx"), QStringLiteral(".blb")}) {
        const QString from = database.tableFile(convertedName(), extension);
        if (!QFile::exists(from))
            continue;
        QFile file(from);
        if (!file.rename(database.tableFile(TableName::SinseiT13(), extension)))
            throw EngineError(EngineCode::AccessDenied,
                QStringLiteral("Table '%1' cannot be renamed (%2)").arg(convertedName(), file.errorString()),
                convertedName());
    }
}

} // namespace

void EnsureTables(const QString& databaseFolder)
{
    Database database(databaseFolder);
    if (!database.tableExists(TableName::SinseiT13()))
        database.createTable(SinseiT13Def());
    else if (isOldCaseTable(database))
        convertCaseTable(database);
    if (!database.tableExists(TableName::SinseiT32()))
        database.createTable(SinseiT32Def());
    if (!database.tableExists(TableName::CSConM()))
        database.createTable(CSConMDef());
    if (!database.tableExists(TableName::Opcfg()))
        database.createTable(OpcfgDef());

    bool empty = true;
    {
        Table opcfg(database, TableName::Opcfg());
        opcfg.open();
        empty = !opcfg.first();
    }
    if (empty)
        StoreSharedSettings(databaseFolder);
    else
        LoadSharedSettings(databaseFolder);
}

} // namespace rivola
