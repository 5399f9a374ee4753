#include "db/databasecopy.h"

#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/table.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <stdexcept>

namespace rivola {

namespace {

// One spelling for every way of writing a place: the folder as the system resolves it, or the
// address as given.
QString Place(const DatabaseLocation& location)
{
    if (location.isServer())
        return location.address();
    const QFileInfo folder(location.folder());
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
}

// The layout a table of the source is made with in the target.
TableDef LayoutOf(const Table& table)
{
    return TableDef {table.name(), table.fields(), table.primaryKey()};
}

// Columns agree when their names, types and sizes do, in the same order, under the same key. The
// required flags are not compared: a server makes every key column required whatever the layout
// said, and a value the target refuses stops the copy anyway.
bool SameColumns(const Table& a, const Table& b)
{
    if (a.fields().size() != b.fields().size() || a.primaryKey() != b.primaryKey())
        return false;
    for (std::size_t i = 0; i < a.fields().size(); ++i) {
        const FieldDef& x = a.fields()[i];
        const FieldDef& y = b.fields()[i];
        if (x.name.compare(y.name, Qt::CaseInsensitive) != 0 || x.type != y.type || x.size != y.size)
            return false;
    }
    return true;
}

// Appends every row of from to to, field by field as stored, nulls kept.
void CopyRows(Table& from, Table& to)
{
    const std::vector<FieldDef>& fields = from.fields();
    std::vector<int> into;
    for (const FieldDef& field : fields)
        into.push_back(to.fieldNumber(field.name));
    const std::int64_t count = from.recordCount();
    bool more = from.first();
    to.appendRows(count, [&](std::int64_t row) {
        if (row > 0)
            more = from.next();
        if (!more)
            throw std::logic_error("a table gave fewer rows than it counted inside one read transaction");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int field = static_cast<int>(i);
            if (from.isNull(field))
                continue;
            switch (fields[i].type) {
            case FieldType::Float:
                to.setFloat(into[i], from.asFloat(field));
                break;
            case FieldType::String:
                to.setString(into[i], from.asString(field));
                break;
            default:
                to.setInteger(into[i], from.asInteger(field));
                break;
            }
        }
    });
    if (count > 0 && from.next())
        throw std::logic_error("a table gave more rows than it counted inside one read transaction");
}

// Tables this copy made in the target; they go again unless the copy is kept.
struct MadeTables {
    Database& database;
    QStringList names;
    bool keep = false;

    ~MadeTables()
    {
        if (keep)
            return;
        for (const QString& name : names) {
            try {
                database.deleteTable(name);
            } catch (...) {
                // An empty table left behind holds nothing; the next copy or start uses it.
            }
        }
    }
};

} // namespace

QStringList CopiedTables()
{
    return {TableName::SinseiT13(), TableName::SinseiT32(), TableName::CSConM(), TableName::Opcfg()};
}

DatabaseCopyResult CopyDatabase(const QString& source, const QString& target, bool replace)
{
    DatabaseCopyResult result;
    const DatabaseLocation from = DatabaseLocation::fromText(source);
    const DatabaseLocation to = DatabaseLocation::fromText(target);
    if (from.isServer() == to.isServer() && Place(from) == Place(to)) {
        result.outcome = DatabaseCopyOutcome::SameDatabase;
        return result;
    }

    Database sourceDatabase(source);
    if (!sourceDatabase.tableExists(TableName::SinseiT13()) || !sourceDatabase.tableExists(TableName::SinseiT32())) {
        result.outcome = DatabaseCopyOutcome::NoDatabase;
        return result;
    }
    std::vector<std::unique_ptr<Table>> sourceTables;
    for (const QString& name : CopiedTables()) {
        if (!sourceDatabase.tableExists(name))
            continue;
        sourceTables.push_back(std::make_unique<Table>(sourceDatabase, name));
        sourceTables.back()->open();
    }
    // Opened before the transaction, so the read covers every table (one moment for all four).
    Transaction reading(sourceDatabase, TransactionKind::Read);

    if (!to.isServer() && !QFileInfo(to.folder()).isDir())
        QDir().mkpath(to.folder());
    Database targetDatabase(target);
    MadeTables made {targetDatabase, {}};
    for (const auto& table : sourceTables) {
        if (!targetDatabase.tableExists(table->name()) && targetDatabase.createTable(LayoutOf(*table)))
            made.names << table->name();
    }
    std::vector<std::unique_ptr<Table>> targetTables;
    for (const QString& name : CopiedTables()) {
        if (!targetDatabase.tableExists(name))
            continue;
        targetTables.push_back(std::make_unique<Table>(targetDatabase, name));
        targetTables.back()->open();
    }
    const auto sourceOf = [&](const QString& name) -> Table* {
        for (const auto& table : sourceTables)
            if (table->name() == name)
                return table.get();
        return nullptr;
    };
    for (const auto& table : targetTables) {
        const Table* from = sourceOf(table->name());
        if (from && !SameColumns(*from, *table)) {
            result.outcome = DatabaseCopyOutcome::LayoutDiffers;
            result.table = table->name();
            return result;
        }
    }

    // Looked at under the write lock: no other program can fill the target between the look and
    // the copy.
    Transaction writing(targetDatabase, TransactionKind::Write);
    for (const auto& table : targetTables) {
        if (const std::int64_t rows = table->recordCount(); rows > 0)
            result.rows.emplace_back(table->name(), rows);
    }
    if (!result.rows.empty() && !replace) {
        result.outcome = DatabaseCopyOutcome::TargetNotEmpty;
        return result;
    }
    result.rows.clear();
    for (const auto& table : targetTables) {
        table->emptyRange();
        if (Table* from = sourceOf(table->name()))
            CopyRows(*from, *table);
        result.rows.emplace_back(table->name(), table->recordCount());
    }
    writing.commit();
    made.keep = true;
    return result;
}

} // namespace rivola
