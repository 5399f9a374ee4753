#include "db/ensuretables.h"

#include "db/sharedsettings.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"

#include <QFile>

#include <stdexcept>
#include <vector>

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
    // No earlier version kept its tables on a database server.
    if (database.location().isServer() || !database.tableExists(legacyConvertedName()))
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

// A table of an older layout lacks a column of the current one (the case table CHECKBOX,
// KABARAI_HOUTEI or the claim's columns, the history table KUGIRI), or the primary index a lookup
// needs. Columns are only ever added, under new names, so an older program finds its own in a
// converted table and does not take the table for an older one.
bool isOldLayout(Database& database, const TableDef& layout)
{
    Table table(database, layout.name);
    table.open();
    for (const FieldDef& field : layout.fields) {
        if (!table.hasField(field.name))
            return true;
    }
    try {
        table.findKey({1});
    } catch (const EngineError& error) {
        // Only a layout without the index marks the table as old; a lock or a damaged file is
        // reported like any other failure instead of starting a conversion.
        if (error.code != EngineCode::NoIndex)
            throw;
        return true;
    }
    return false;
}

// Copies every row of the table, in key order, into target, a new table of the current layout:
// each column the old table has as the current layout types it, each it lacks as 0.
void copyRows(Database& database, const TableDef& layout, const QString& target)
{
    Table from(database, layout.name);
    Table to(database, target);
    from.open();
    to.open();
    struct Column {
        int from; // -1: not in the old table
        int to;
        FieldType type;
    };
    std::vector<Column> columns;
    for (const FieldDef& field : layout.fields) {
        columns.push_back(
            {from.hasField(field.name) ? from.fieldNumber(field.name) : -1, to.fieldNumber(field.name), field.type});
    }
    // One transaction: a copy of thousands of rows does not wait on the disk for each row.
    Transaction transaction(database);
    const std::int64_t count = from.recordCount();
    bool more = from.first();
    to.appendRows(count, [&](std::int64_t) {
        // The write transaction keeps other processes from changing the old table meanwhile.
        if (!more)
            throw std::logic_error("a table's rows changed while it was converted");
        for (const Column& column : columns) {
            switch (column.type) {
            case FieldType::Float:
                to.setFloat(column.to, column.from >= 0 ? from.asFloat(column.from) : 0.0);
                break;
            case FieldType::String:
                to.setString(column.to, column.from >= 0 ? from.asString(column.from) : QString());
                break;
            case FieldType::Boolean:
                to.setBoolean(column.to, column.from >= 0 && from.asBoolean(column.from));
                break;
            default:
                to.setInteger(column.to, column.from >= 0 ? from.asInteger(column.from) : 0);
                break;
            }
        }
        more = from.next();
    });
    transaction.commit();
}

// The old table stays as it is until the new one holds every row; then one rename puts the new
// one in its place. A crash at any point leaves the rows under the table's own name, and the
// cut-off copy is a left-over build the next start deletes.
void convertTable(Database& database, const TableDef& layout, const std::function<void(ConversionStep)>& afterStep)
{
    const auto reached = [&](ConversionStep step) {
        if (afterStep)
            afterStep(step);
    };
    NewTableFile converted(database, layout);
    reached(ConversionStep::NewTableMade);
    copyRows(database, layout, converted.temporaryName());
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
    for (const TableDef& layout : {SinseiT13Def(), SinseiT32Def()}) {
        if (!database.tableExists(layout.name))
            database.createTable(layout);
        else if (isOldLayout(database, layout))
            convertTable(database, layout, afterStep);
    }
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
