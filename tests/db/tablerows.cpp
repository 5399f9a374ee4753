/*
 * Test helpers that turn the four application tables into rows of text cells and back. Every cell
 * is either "-" for null, a single-quoted string, a float in shortest round-trip form or a decimal
 * integer. ReadAllRows produces this form and WriteRows parses it, so rows written and read back
 * compare equal. WriteDatabase creates each table and then fills it through WriteRows, and
 * SampleRows supplies one fixed data set built on first use.
 */
#include "tests/db/tablerows.h"

#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"

#include <QDir>
#include <QLocale>

#include <stdexcept>

namespace rivola::test {

namespace {

// Shortest text that reads back as the same double, so float cells compare exactly after a write
// and read.
std::string FloatText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

// Cells follow each table's column order, using "-" for null and single quotes around strings, as
// WriteRows expects.
DatabaseRows MakeSampleRows()
{
    // 80 full-width characters: the 160 Shift-JIS bytes the remarks column holds.
    std::string longRemark;
    // Eight repeats of a 9-character phrase plus an 8-character ending: 72 + 8 = 80 characters.
    for (int i = 0; i < 8; ++i)
        longRemark += "和解交渉の記録です";
    longRemark += "ここまで八十字。";
    DatabaseRows rows;
    rows["SinseiT13"] = {
        {"0", "0", "'山田太郎'", "'ｻﾝﾌﾟﾙｸﾚｼﾞｯﾄ株式会社'", "'備考\r\n二行目'", "38000", "5", "29.2", "5", "1234567",
            "-1234567", "2147483647", "1", "500000", "1", "1", "1", "1", "46372", "44581", "46174"},
        {"0", "1", "'鈴木 花子'", "'テスト信販'", "-", "-", "0", "0.1", "1e-300", "0", "-2147483648", "-", "0", "-",
            "0", "0", "0", "0", "0", "0", "0"},
        {"0", "32767", "'" + longRemark.substr(0, 60) + "'", "-", "'" + longRemark + "'", "2958465", "3", "99.999", "-",
            "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"},
        {"1", "-32768", "'ｶﾅﾒｲ ﾀﾛｳ'", "'架空ローン'", "'a|b\\c'", "1", "2", "15", "6", "1", "2", "3", "0", "4", "0",
            "1", "0", "1", "0", "0", "0"},
    };
    TableRows history;
    // Every seventh row (i % 7 == 0) is a borrowing with no repayment and the others are
    // repayments: i = 7 gives 100007 and 0, i = 8 gives 0 and 3008.
    for (int i = 0; i < 300; ++i) {
        history.push_back(
            {"0", "0", std::to_string(i), std::to_string(38000 + i * 30), std::to_string(i % 7 == 0 ? 100000 + i : 0),
                std::to_string(i % 7 == 0 ? 0 : 3000 + i), FloatText(29.2 - i * 0.01), i % 50 == 0 ? "1" : "0"});
    }
    // One row with only its key columns set, then one at the ends of the integer ranges.
    history.push_back({"0", "1", "0", "-", "-", "-", "-", "-"});
    history.push_back({"1", "-32768", "32767", "0", "2147483647", "-2147483648", "0", "-32768"});
    rows["SinseiT32"] = history;
    rows["CSConM"] = {
        {"1", "0", "'OFFICE-PC01'", "1", "46007", "'1.2.0.0'", "0"},
        {"1", "1", "'ｼﾞﾑｼｮ-PC02'", "0", "46008", "'1.2.0.0'", "1"},
    };
    // No key: the rows stay in the order they were written.
    rows["Opcfg"] = {
        {"1", "0", "2", "1", "'proxy.example.com'", "8080"},
        {"0", "1", "-", "0", "-", "-1"},
    };
    return rows;
}

} // namespace

// Tables that do not exist get no entry in the result at all, which differs from an existing empty
// table.
DatabaseRows ReadAllRows(const QString& location)
{
    DatabaseRows all;
    Database database(location);
    for (const QString& name :
        {TableName::SinseiT13(), TableName::SinseiT32(), TableName::CSConM(), TableName::Opcfg()}) {
        if (!database.tableExists(name))
            continue;
        Table table(database, name);
        table.open();
        // operator[] makes the entry before any row is read, so an empty table yields an empty
        // list.
        TableRows& rows = all[name.toStdString()];
        for (bool more = table.first(); more; more = table.next()) {
            std::vector<std::string> cells;
            for (std::size_t i = 0; i < table.fields().size(); ++i) {
                const int field = static_cast<int>(i);
                if (table.isNull(field))
                    cells.push_back("-");
                else if (table.fields()[i].type == FieldType::Float)
                    cells.push_back(FloatText(table.asFloat(field)));
                else if (table.fields()[i].type == FieldType::String)
                    cells.push_back("'" + table.asString(field).toStdString() + "'");
                else
                    cells.push_back(std::to_string(table.asInteger(field)));
            }
            rows.push_back(std::move(cells));
        }
    }
    return all;
}

// The table must already exist, and the commit comes only after every row is posted.
void WriteRows(const QString& location, const QString& name, const TableRows& rows)
{
    Database database(location);
    Table table(database, name);
    table.open();
    Transaction transaction(database);
    for (const std::vector<std::string>& cells : rows) {
        // A row of the wrong width throws before the commit.
        if (cells.size() != table.fields().size())
            throw std::invalid_argument("a row of another number of cells than the table has columns");
        table.append();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int field = static_cast<int>(i);
            const QString cell = QString::fromStdString(cells[i]);
            // A "-" cell leaves that field unset on the appended row.
            if (cell == QLatin1String("-"))
                continue;
            switch (table.fields()[i].type) {
            case FieldType::Float:
                table.setFloat(field, cell.toDouble());
                break;
            case FieldType::String:
                // Drops the first and last character, the quotes, with no escape handling: 'a|b\c'
                // is stored as a|b\c.
                table.setString(field, cell.mid(1, cell.size() - 2));
                break;
            default:
                // Any type other than float and string takes an integer; toLongLong gives 0 for
                // text it cannot parse.
                table.setInteger(field, cell.toLongLong());
                break;
            }
        }
        table.post();
    }
    transaction.commit();
}

const DatabaseRows& SampleRows()
{
    // Built on the first call only, and every call returns the same object.
    static const DatabaseRows rows = MakeSampleRows();
    return rows;
}

void WriteDatabase(const QString& location, const DatabaseRows& rows)
{
    // Only a folder location needs its directory made before the database opens.
    const DatabaseLocation place = DatabaseLocation::fromText(location);
    if (!place.isServer())
        QDir().mkpath(place.folder());
    Database database(location);
    for (const TableDef& layout : {SinseiT13Def(), SinseiT32Def(), CSConMDef(), OpcfgDef()}) {
        // Every layout is created in turn, and a table with no entry in the rows stays empty.
        database.createTable(layout);
        if (const auto table = rows.find(layout.name.toStdString()); table != rows.end())
            WriteRows(location, layout.name, table->second);
    }
}

} // namespace rivola::test
