#include "db/tablerepair.h"

#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/salvage.h"
#include "platform/dbengine/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace rivola {

namespace {

std::optional<TableDef> layoutOf(const QString& table)
{
    for (TableDef definition : {SinseiT13Def(), SinseiT32Def(), CSConMDef(), OpcfgDef()}) {
        if (definition.name == table)
            return definition;
    }
    return std::nullopt;
}

QStringList existingFiles(const QDir& folder, const QString& table, const QStringList& extensions)
{
    QStringList files;
    for (const QString& extension : extensions) {
        if (QFileInfo::exists(folder.filePath(table + extension)))
            files << table + extension;
    }
    return files;
}

// A file moves by a rename; where that is refused, by a copy and the removal of the original.
bool moveFile(const QString& from, const QString& to)
{
    if (QFile::rename(from, to))
        return true;
    if (!QFile::copy(from, to))
        return false;
    if (QFile::remove(from))
        return true;
    QFile::remove(to);
    return false;
}

// A folder of the moment's name that does not exist yet, so two repairs never mix their files.
QString freshQuarantineFolder(const QDir& folder, const QDateTime& now)
{
    const QString base = QStringLiteral("Quarantine-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return folder.filePath(name);
}

void setValue(Table& table, int field, const SalvagedValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        table.setInteger(field, *integer);
    else if (const auto* real = std::get_if<double>(&value))
        table.setFloat(field, *real);
    else if (const auto* text = std::get_if<QString>(&value))
        table.setString(field, *text);
}

// Fills the new table, still under its temporary name, from the rows read; returns the rows it took.
std::int64_t fillTable(
    Database& database, const NewTableFile& building, const TableDef& definition, const SalvagedRows& salvaged)
{
    Table table(database, building.temporaryName());
    table.open();
    std::vector<int> fields;
    for (const FieldDef& field : definition.fields)
        fields.push_back(table.fieldNumber(field.name));
    std::int64_t taken = 0;
    Transaction transaction(database);
    for (const std::vector<SalvagedValue>& row : salvaged.rows) {
        table.append();
        for (std::size_t i = 0; i < fields.size(); ++i)
            setValue(table, fields[i], row[i]);
        try {
            table.post();
            ++taken;
        } catch (const DataAccessError&) {
            // A value outside its column's range: the row is counted as not recovered.
            table.cancel();
        }
    }
    transaction.commit();
    return taken;
}

// Puts quarantined files back where a repair found them, when nothing has taken their place.
void restoreFrom(const QDir& folder, const QString& quarantine, const QString& table)
{
    for (const QString& kept : existingFiles(QDir(quarantine), table, TableFileExtensions())) {
        if (!QFileInfo::exists(folder.filePath(kept)))
            moveFile(QDir(quarantine).filePath(kept), folder.filePath(kept));
    }
    QDir().rmdir(quarantine);
}

} // namespace

QString ServerTableNotRepairableText()
{
    return QStringLiteral("データベースサーバーのテーブルは、このプログラムでは再作成できません。\r\n"
                          "データベースサーバーの管理者に連絡して下さい。");
}

QuarantinedFiles QuarantineTableFiles(
    const QString& databaseFolder, const QString& table, const QStringList& extensions, const QDateTime& now)
{
    QuarantinedFiles result;
    if (DatabaseLocation::isServerAddress(databaseFolder))
        return result;
    const QDir folder(databaseFolder);
    const QStringList files = table.isEmpty() ? QStringList() : existingFiles(folder, table, extensions);
    if (files.isEmpty()) {
        result.moved = !table.isEmpty();
        return result;
    }
    const QString quarantine = freshQuarantineFolder(folder, now);
    if (!QDir().mkpath(quarantine))
        return result;
    QStringList moved;
    for (const QString& file : files) {
        if (!moveFile(folder.filePath(file), QDir(quarantine).filePath(file))) {
            // All or nothing: a table is never left with part of its files.
            for (const QString& back : moved)
                moveFile(QDir(quarantine).filePath(back), folder.filePath(back));
            QDir().rmdir(quarantine);
            return result;
        }
        moved << file;
    }
    result.moved = true;
    result.folder = quarantine;
    return result;
}

TableRepair RepairDamagedTable(const QString& databaseFolder, const QString& table, const QDateTime& now)
{
    TableRepair repair;
    if (DatabaseLocation::isServerAddress(databaseFolder)) {
        repair.notRepairable = ServerTableNotRepairableText();
        return repair;
    }
    if (table.isEmpty())
        return repair;
    const QDir folder(databaseFolder);
    const std::optional<TableDef> definition = layoutOf(table);
    if (!definition) {
        const QuarantinedFiles files = QuarantineTableFiles(databaseFolder, table, TableFileExtensions(), now);
        repair.done = files.moved;
        repair.quarantineFolder = files.folder;
        return repair;
    }

    const SalvagedRows salvaged = SalvageTableFile(folder.filePath(table + QStringLiteral(".dat")), *definition);
    try {
        Database database(databaseFolder);
        // Built under a temporary name that no other program opens; discarded unless put in place.
        NewTableFile building(database, *definition);
        repair.recovered = fillTable(database, building, *definition, salvaged);
        repair.notRecovered = salvaged.refused + static_cast<std::int64_t>(salvaged.rows.size()) - repair.recovered;

        const QuarantinedFiles files = QuarantineTableFiles(databaseFolder, table, TableFileExtensions(), now);
        if (!files.moved)
            return TableRepair();
        // Never replaces a table another program made meanwhile: that one is kept, and so is the
        // damaged file, which goes back where it was if its place is still free.
        if (!building.putInPlace()) {
            restoreFrom(folder, files.folder, table);
            return TableRepair();
        }
        repair.quarantineFolder = files.folder;
    } catch (const std::exception&) {
        // The new table cannot be made here (a folder that may not be written): the damaged
        // table stays as it is, and so does every row in it.
        return TableRepair();
    }
    repair.done = true;
    return repair;
}

} // namespace rivola
