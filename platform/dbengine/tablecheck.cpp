#include "platform/dbengine/tablecheck.h"

#include "platform/dbengine/sqliteconnection.h"

#include <QFile>

#include <sqlite3.h>

namespace rivola {

namespace {

// The first column of every row of a statement, as text; false when it fails.
bool Texts(sqlite3* db, const QByteArray& sql, QStringList& out, int column = 0)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

TableFileFault FaultOf(sqlite3* db)
{
    // Masking keeps the primary result code, so an extended corruption code still counts as
    // SQLITE_CORRUPT; any other failure reads as NotATable.
    const int code = sqlite3_errcode(db) & 0xFF;
    return code == SQLITE_CORRUPT ? TableFileFault::Damaged : TableFileFault::NotATable;
}

} // namespace

TableFileFault CheckTableFileWhole(const QString& path, const TableDef& definition)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer {db};
    if (opened != SQLITE_OK)
        return TableFileFault::NotATable;

    QStringList integrity;
    if (!Texts(db, "PRAGMA integrity_check", integrity))
        return FaultOf(db);
    // A whole file yields exactly one row, "ok"; any other list, a longer one included, means
    // Damaged.
    if (integrity != QStringList {QStringLiteral("ok")})
        return TableFileFault::Damaged;

    QStringList columns;
    const QByteArray layout = "PRAGMA table_info(" + QuoteName(StoredTableName()).toUtf8() + ")";
    // Column 1 of table_info is each column's name.
    if (!Texts(db, layout, columns, 1))
        return FaultOf(db);
    // No columns means the file has no such table.
    if (columns.isEmpty())
        return TableFileFault::NotATable;
    for (const QString& column : columns) {
        bool known = false;
        for (const FieldDef& field : definition.fields)
            known = known || field.name == column;
        if (!known)
            return TableFileFault::WrongLayout;
    }
    // The check runs in both directions: the definition may hold columns the file lacks, but each
    // key column must be stored.
    for (const QString& key : definition.primaryKey)
        if (!columns.contains(key))
            return TableFileFault::WrongLayout;
    return TableFileFault::None;
}

} // namespace rivola
