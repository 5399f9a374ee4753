#include "db/ensuretables.h"

#include "db/sharedsettings.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"

#include <QFile>

namespace rivola {

namespace {

// The name earlier program versions built the converted case table under.
QString legacyConvertedName()
{
    return QStringLiteral("SinseiT13b");
}

// Earlier program versions deleted the old case table before they gave "SinseiT13b" its name: a
// crash between the two left the cases under that name alone. A "SinseiT13b" beside a case table
// is a copy that was cut off, holding nothing the case table lacks.
void finishLegacyConversion(Database& database)
{
    if (!database.tableExists(legacyConvertedName()))
        return;
    const bool caseTableThere = database.tableExists(TableName::SinseiT13());
    for (const QString& extension : {QStringLiteral(".dat"), QStringLiteral(".idx"), QStringLiteral(".blb")}) {
        QFile file(database.tableFile(legacyConvertedName(), extension));
        if (!file.exists())
            continue;
        const bool done
            = caseTableThere ? file.remove() : file.rename(database.tableFile(TableName::SinseiT13(), extension));
        // Another process finishing the same conversion at the same moment leaves nothing to do.
        if (!done && file.exists())
            throw EngineError(EngineCode::AccessDenied,
                QStringLiteral("テーブル '%1' のファイル '%2' を%3できません（%4）")
                    .arg(legacyConvertedName(), file.fileName(),
                        caseTableThere ? QStringLiteral("削除") : QStringLiteral("名前変更"), file.errorString()),
                legacyConvertedName());
    }
}

// Old case tables lack CHECKBOX or KABARAI_HOUTEI, or lack the primary index a lookup by case group
// needs.
bool isOldCaseTable(Database& database)
{
    Table cases(database, TableName::SinseiT13());
    cases.open();
    if (!cases.hasField(QStringLiteral("CHECKBOX")) || !cases.hasField(QStringLiteral("KABARAI_HOUTEI")))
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

void copyCaseRows(Database& database, const QString& target)
{
    Table from(database, TableName::SinseiT13());
    Table to(database, target);
    from.open();
    to.open();
    const bool hasCheckbox = from.hasField(QStringLiteral("CHECKBOX"));
    const bool hasStatutoryChoice = from.hasField(QStringLiteral("KABARAI_HOUTEI"));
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
        to.setInteger(QStringLiteral("KABARAI_HOUTEI"),
            hasStatutoryChoice ? from.asInteger(QStringLiteral("KABARAI_HOUTEI")) : 0);
        to.post();
    }
    transaction.commit();
}

// The old table stays as it is until the new one holds every case; then one rename puts the new
// one in its place. A crash at any point leaves the cases under the case table's name, and the
// cut-off copy is a left-over build the next start deletes.
void convertCaseTable(Database& database, const std::function<void(ConversionStep)>& afterStep)
{
    const auto reached = [&](ConversionStep step) {
        if (afterStep)
            afterStep(step);
    };
    NewTableFile converted(database, SinseiT13Def());
    reached(ConversionStep::NewTableMade);
    copyCaseRows(database, converted.temporaryName());
    reached(ConversionStep::RowsCopied);
    converted.replaceTable();
    reached(ConversionStep::OldTableReplaced);
}

} // namespace

void EnsureTables(const QString& databaseFolder, const std::function<void(ConversionStep)>& afterStep)
{
    Database database(databaseFolder);
    database.removeLeftOverBuilds();
    finishLegacyConversion(database);
    // A table another process makes at the same moment is as good as this one's (createTable
    // then keeps that one).
    if (!database.tableExists(TableName::SinseiT13()))
        database.createTable(SinseiT13Def());
    else if (isOldCaseTable(database))
        convertCaseTable(database, afterStep);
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
