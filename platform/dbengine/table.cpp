// The table object's life: opening a table by its file (its layout read back from the file) and
// closing it. Moving over the rows is in tablecursor.cpp, writing them in tablewrites.cpp, the
// field accessors in tablefields.cpp; the SQL it runs is in tablestatements.cpp, the check of a
// row before it is stored in tablerowcheck.cpp.
#include "platform/dbengine/table.h"

#include "platform/dbengine/database.h"
#include "platform/dbengine/sqliteconnection.h"
#include "platform/dbengine/storeconnection.h"
#include "platform/dbengine/tablefile.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace rivola {

namespace {

// Reads a declared column type back into the field's type and size; false for a column this
// engine did not make.
bool parseDeclaredType(const QString& declared, FieldDef& field)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    const QString type = declared.trimmed().toUpper();
    if (type == QLatin1String("SMALLINT"))
        field.type = FieldType::SmallInt;
    else if (type == QLatin1String("INTEGER"))
        field.type = FieldType::Integer;
    else if (type == QLatin1String("FLOAT"))
        field.type = FieldType::Float;
    else if (type == QLatin1String("BOOLEAN"))
        field.type = FieldType::Boolean;
    else if (type == QLatin1String("DATE"))
        field.type = FieldType::Date;
    else if (const QRegularExpressionMatch match = varchar.match(type); match.hasMatch()) {
        field.type = FieldType::String;
        field.size = match.captured(1).toInt();
    } else {
        return false;
    }
    return true;
}

} // namespace

Table::Table(Database& database, QString name)
    : m_database(database)
    , m_name(std::move(name))
{
}

Table::~Table()
{
    close();
}

void Table::open()
{
    if (m_open)
        return;
    // A table on a server is made whole in one transaction; only a table file can be seen half made.
    if (!m_database.location().isServer())
        waitUntilWhole();

    StoreConnection& connection = m_database.connectionFor(m_name);
    m_connection = &connection;
    m_open = true;
    m_database.tableOpened(this);
    try {
        m_source = connection.sourceOf(m_name, m_database.inTransaction());

        // The layout comes from the file itself, so an older table opens with the columns it has.
        std::vector<FieldDef> fields;
        std::vector<std::pair<int, int>> keyOrder; // position in the key, field index
        StoreStatement* layout = statement(Query::Layout);
        while (stepRow(layout)) {
            FieldDef field;
            field.name = layout->text(1);
            const QString declared = layout->text(2);
            field.required = layout->integer(3) != 0;
            if (!parseDeclaredType(declared, field)) {
                layout->reset();
                throw connection.damagedTable(m_name);
            }
            if (const int keyPosition = static_cast<int>(layout->integer(5)); keyPosition > 0)
                keyOrder.emplace_back(keyPosition, static_cast<int>(fields.size()));
            fields.push_back(field);
        }
        if (fields.empty())
            throw connection.damagedTable(m_name);
        std::sort(keyOrder.begin(), keyOrder.end());

        m_fields = std::move(fields);
        m_keyFields.clear();
        for (const auto& [position, index] : keyOrder)
            m_keyFields.push_back(index);

        QStringList columns;
        for (const FieldDef& field : m_fields)
            columns << connection.readColumn(field);
        QStringList keys;
        QStringList keysDescending;
        if (m_keyFields.empty()) {
            const QString rowId = connection.rowIdColumn();
            columns.prepend(rowId);
            keys << rowId;
            keysDescending << rowId + QStringLiteral(" DESC");
        }
        for (int index : m_keyFields) {
            keys << QuoteName(m_fields[index].name);
            keysDescending << QuoteName(m_fields[index].name) + QStringLiteral(" DESC");
        }
        m_selectList = columns.join(QLatin1Char(','));
        m_keyList = keys.join(QLatin1Char(','));
        m_keyListDesc = keysDescending.join(QLatin1Char(','));
    } catch (...) {
        close();
        throw;
    }
    m_row.assign(m_fields.size(), Value());
    m_range.clear();
    m_state = State::Browse;
    m_hasRow = false;
    m_eof = true;
}

void Table::waitUntilWhole() const
{
    const QString& folder = m_database.folder();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (CheckTableFile(folder, m_database.tableFile(m_name, QStringLiteral(".dat"))).state) {
        case TableFileState::Present:
            return;
        case TableFileState::Missing:
        case TableFileState::FolderMissing:
            throw SqliteError(SQLITE_CANTOPEN, QString(), ENOENT, folder, m_name);
        case TableFileState::Denied:
            throw SqliteError(SQLITE_CANTOPEN, QString(), EACCES, folder, m_name);
        case TableFileState::InCreation:
            // Another process is writing the new table in place: wait for it as for a lock.
            if (waited.elapsed() >= m_database.busyTimeout())
                throw TableInCreationError(folder, m_name);
            QThread::msleep(20);
            break;
        }
    }
}

void Table::close() noexcept
{
    if (!m_open)
        return;
    endScan();
    m_statements.clear();
    m_open = false;
    m_connection = nullptr;
    m_state = State::Browse;
    m_hasRow = false;
    m_eof = true;
    m_database.tableClosed(this);
}

QStringList Table::primaryKey() const
{
    QStringList names;
    for (int index : m_keyFields)
        names << m_fields[index].name;
    return names;
}

} // namespace rivola
