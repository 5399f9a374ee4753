#include "db/caseduplication.h"

#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"

#include <variant>
#include <vector>

namespace rivola {

namespace {

// One stored value of any column, copied as the table holds it.
using StoredValue = std::variant<std::monostate, std::int64_t, double, QString>;

StoredValue readValue(const Table& table, const FieldDef& field)
{
    if (table.isNull(field.name))
        return std::monostate {};
    switch (field.type) {
    case FieldType::Float:
        return table.asFloat(field.name);
    case FieldType::String:
        return table.asString(field.name);
    default:
        return table.asInteger(field.name);
    }
}

void writeValue(Table& table, const QString& field, const StoredValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        table.setNull(field);
    else if (const auto* integer = std::get_if<std::int64_t>(&value))
        table.setInteger(field, *integer);
    else if (const auto* number = std::get_if<double>(&value))
        table.setFloat(field, *number);
    else
        table.setString(field, std::get<QString>(value));
}

using StoredRow = std::vector<std::pair<QString, StoredValue>>;

StoredRow readRow(const Table& table)
{
    StoredRow row;
    for (const FieldDef& field : table.fields())
        row.emplace_back(field.name, readValue(table, field));
    return row;
}

} // namespace

QString CopyName(const QString& name)
{
    return name + QStringLiteral("(コピー)");
}

std::int32_t DuplicateCase(
    const QString& databaseFolder, std::int32_t seq, const std::function<void(std::int32_t newSeq)>& numbered)
{
    CaseTables tables(databaseFolder);
    Table& cases = tables.cases;
    Table& rows = tables.rows;

    // The number after the last case row in key order; an empty table counts as ending at 0.
    std::int32_t newSeq = 1;
    {
        Transaction reading(tables.database, TransactionKind::Read);
        if (cases.last())
            newSeq = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("SEQ"))) + 1;
        reading.commit();
    }
    if (numbered)
        numbered(newSeq);

    Transaction writing(tables.database);
    if (cases.findKey({CaseCode, seq})) {
        const StoredRow source = readRow(cases);
        cases.append();
        for (const auto& [field, value] : source) {
            if (field == QLatin1String("SEQ"))
                cases.setInteger(field, newSeq);
            else if (field == QLatin1String("NAME") || field == QLatin1String("GYOSYA_NAME"))
                cases.setString(field, CopyName(std::get_if<QString>(&value) ? std::get<QString>(value) : QString()));
            else
                writeValue(cases, field, value);
        }
        cases.post();
    }

    // The history rows are read whole before the copies are appended to the same table.
    std::vector<StoredRow> history;
    rows.setRange({CaseCode, seq});
    for (bool more = rows.first(); more; more = rows.next())
        history.push_back(readRow(rows));
    rows.cancelRange();
    rows.appendRows(static_cast<std::int64_t>(history.size()), [&](std::int64_t position) {
        for (const auto& [field, value] : history[static_cast<std::size_t>(position)])
            writeValue(rows, field, field == QLatin1String("SEQ") ? StoredValue(std::int64_t {newSeq}) : value);
    });
    writing.commit();
    return newSeq;
}

} // namespace rivola
