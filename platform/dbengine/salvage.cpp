#include "platform/dbengine/salvage.h"

#include "platform/dbengine/sqliteconnection.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

// The table files are SQLite database files (one table each). Their pages are read here directly,
// following the published file format, so that one unreadable page does not stop the reading of
// the others as it stops the engine's own walk of the tree.
namespace rivola {

namespace {

constexpr int kHeaderSize = 100;
constexpr std::uint8_t kInteriorIndexPage = 2;
constexpr std::uint8_t kLeafIndexPage = 10;
constexpr std::uint8_t kLeafTablePage = 13;

std::uint32_t be16(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Reads a variable-length integer; returns its length in bytes, 0 when it runs past end.
int readVarint(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            value = (value << 8) | p[i];
            return 9;
        }
        value = (value << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0)
            return i + 1;
    }
    return 0;
}

bool isIntegerType(FieldType type)
{
    return type != FieldType::Float && type != FieldType::String;
}

// The bytes of a file and the page geometry they are read with.
struct File {
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    std::int64_t pageSize = 4096;
    std::int64_t usable = 4096; // page size less the bytes reserved at the end of each page
    std::int64_t pageCount = 0;
    std::vector<bool> skip; // by page number: pages that hold no rows of the table

    const std::uint8_t* page(std::int64_t number) const { return data + (number - 1) * pageSize; }
    // The bytes of the page that the file really holds (a file cut short ends inside its last page).
    std::int64_t available(std::int64_t number) const { return std::min(pageSize, size - (number - 1) * pageSize); }
};

// How the rows lie in the file: the columns of a record in their order, and whether the table
// is kept in key order (rows on index pages) or in the order rows were appended (table pages).
struct SourceLayout {
    QStringList recordColumns;
    QStringList keyColumns; // empty for a table kept in append order
};

// The layout the table definition gives: a table with a primary key stores its key columns
// first, then the others in their order.
SourceLayout layoutOf(const TableDef& definition)
{
    SourceLayout layout;
    layout.keyColumns = definition.primaryKey;
    layout.recordColumns = definition.primaryKey;
    for (const FieldDef& field : definition.fields) {
        if (!definition.primaryKey.contains(field.name))
            layout.recordColumns << field.name;
    }
    return layout;
}

class Reader {
public:
    Reader(const File& file, const TableDef& definition, const SourceLayout& source)
        : m_file(file)
        , m_definition(definition)
        , m_keyed(!source.keyColumns.isEmpty())
    {
        // Each column of a record goes to the field of its name; a column the table no longer
        // has is read and left.
        for (const QString& column : source.recordColumns) {
            int target = -1;
            for (std::size_t i = 0; i < definition.fields.size(); ++i) {
                if (definition.fields[i].name == column)
                    target = static_cast<int>(i);
            }
            m_targets.push_back(target);
        }
        m_sourceKeyColumns = static_cast<std::size_t>(source.keyColumns.size());
        for (const QString& key : definition.primaryKey) {
            for (std::size_t i = 0; i < definition.fields.size(); ++i) {
                if (definition.fields[i].name == key)
                    m_targetKey.push_back(i);
            }
        }
    }

    SalvagedRows read()
    {
        for (std::int64_t number = 1; number <= m_file.pageCount; ++number) {
            if (!m_file.skip[static_cast<std::size_t>(number)])
                readPage(number);
        }
        SalvagedRows result;
        result.refused = m_refused;
        for (auto& [rowid, row] : m_rowsById)
            m_rows.push_back(std::move(row));
        // A row whose key was read before (a stale copy of a page) is left: the first one stays.
        std::set<std::vector<std::int64_t>> keys;
        for (std::vector<SalvagedValue>& row : m_rows) {
            if (!m_targetKey.empty()) {
                std::vector<std::int64_t> key;
                for (std::size_t field : m_targetKey) {
                    const auto* value = std::get_if<std::int64_t>(&row[field]);
                    if (!value)
                        break;
                    key.push_back(*value);
                }
                if (key.size() != m_targetKey.size() || !keys.insert(key).second) {
                    ++result.refused;
                    continue;
                }
            }
            result.rows.push_back(std::move(row));
        }
        return result;
    }

private:
    bool keyed() const { return m_keyed; }

    // Every page but the first starts with its page header (the first holds the schema).
    void readPage(std::int64_t number)
    {
        const std::uint8_t* page = m_file.page(number);
        const std::int64_t available = m_file.available(number);
        if (available < 8)
            return;
        const std::uint8_t type = page[0];
        const bool rowPage = keyed() ? type == kInteriorIndexPage || type == kLeafIndexPage : type == kLeafTablePage;
        if (!rowPage)
            return;
        const std::int64_t headerSize = type == kInteriorIndexPage ? 12 : 8;
        const std::int64_t cells = be16(page + 3);
        const std::int64_t pointers = headerSize;
        if (pointers + 2 * cells > std::min(available, m_file.usable))
            return;
        for (std::int64_t cell = 0; cell < cells; ++cell) {
            const std::int64_t offset = be16(page + pointers + 2 * cell);
            if (offset < pointers + 2 * cells || offset >= std::min(available, m_file.usable)) {
                ++m_refused;
                continue;
            }
            readCell(page, offset, std::min(available, m_file.usable), type);
        }
    }

    void readCell(const std::uint8_t* page, std::int64_t offset, std::int64_t end, std::uint8_t type)
    {
        const std::uint8_t* p = page + offset;
        const std::uint8_t* limit = page + end;
        if (type == kInteriorIndexPage)
            p += 4; // the left child's page number
        std::uint64_t payloadSize = 0;
        int used = readVarint(p, limit, payloadSize);
        if (used == 0) {
            ++m_refused;
            return;
        }
        p += used;
        std::uint64_t rowid = 0;
        if (type == kLeafTablePage) {
            used = readVarint(p, limit, rowid);
            if (used == 0) {
                ++m_refused;
                return;
            }
            p += used;
        }
        QByteArray payload;
        if (p > limit || !gatherPayload(p, limit, payloadSize, type == kLeafTablePage, payload)) {
            ++m_refused;
            return;
        }
        std::vector<SalvagedValue> row;
        if (!decodeRecord(payload, row)) {
            ++m_refused;
            return;
        }
        if (keyed())
            m_rows.push_back(std::move(row));
        else if (!m_rowsById.emplace(static_cast<std::int64_t>(rowid), std::move(row)).second)
            ++m_refused;
    }

    // The payload of a cell: the part kept on the page, then the overflow pages it continues on.
    bool gatherPayload(
        const std::uint8_t* p, const std::uint8_t* limit, std::uint64_t size, bool tableLeaf, QByteArray& payload) const
    {
        const std::int64_t u = m_file.usable;
        const std::int64_t maxLocal = tableLeaf ? u - 35 : ((u - 12) * 64 / 255) - 23;
        if (size > std::uint64_t(m_file.size))
            return false;
        const auto total = static_cast<std::int64_t>(size);
        if (total <= maxLocal) {
            if (limit - p < total)
                return false;
            payload = QByteArray(reinterpret_cast<const char*>(p), total);
            return true;
        }
        const std::int64_t minLocal = ((u - 12) * 32 / 255) - 23;
        std::int64_t local = minLocal + (total - minLocal) % (u - 4);
        if (local > maxLocal)
            local = minLocal;
        if (limit - p < local + 4)
            return false;
        payload = QByteArray(reinterpret_cast<const char*>(p), local);
        std::int64_t next = be32(p + local);
        std::set<std::int64_t> seen;
        while (payload.size() < total) {
            if (next < 2 || next > m_file.pageCount || !seen.insert(next).second || m_file.available(next) < u)
                return false;
            const std::uint8_t* overflow = m_file.page(next);
            const std::int64_t take = std::min<std::int64_t>(u - 4, total - payload.size());
            payload.append(reinterpret_cast<const char*>(overflow + 4), take);
            next = be32(overflow);
        }
        return true;
    }

    // A record: a header of serial types, then the values. Every value must suit its column.
    bool decodeRecord(const QByteArray& payload, std::vector<SalvagedValue>& row)
    {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(payload.constData());
        const std::uint8_t* end = begin + payload.size();
        std::uint64_t headerSize = 0;
        int used = readVarint(begin, end, headerSize);
        if (used == 0 || headerSize < std::uint64_t(used) || headerSize > std::uint64_t(payload.size()))
            return false;
        const std::uint8_t* headerEnd = begin + headerSize;
        std::vector<std::uint64_t> types;
        for (const std::uint8_t* p = begin + used; p < headerEnd;) {
            std::uint64_t type = 0;
            used = readVarint(p, headerEnd, type);
            if (used == 0)
                return false;
            types.push_back(type);
            p += used;
        }
        // A record never holds more columns than the table; an older row may hold fewer.
        if (types.size() < std::max<std::size_t>(m_sourceKeyColumns, 1) || types.size() > m_targets.size())
            return false;

        std::uint64_t bodySize = 0;
        for (std::uint64_t type : types) {
            const std::uint64_t size = contentSize(type);
            if (size == std::uint64_t(-1))
                return false;
            bodySize += size;
        }
        if (bodySize != std::uint64_t(end - headerEnd))
            return false;

        row.assign(m_definition.fields.size(), SalvagedValue());
        const std::uint8_t* p = headerEnd;
        for (std::size_t column = 0; column < types.size(); ++column) {
            const int target = m_targets[column];
            if (target >= 0) {
                SalvagedValue value;
                if (!decodeValue(types[column], p, m_definition.fields[static_cast<std::size_t>(target)], value))
                    return false;
                if (column < m_sourceKeyColumns && !std::holds_alternative<std::int64_t>(value))
                    return false;
                row[static_cast<std::size_t>(target)] = std::move(value);
            }
            p += contentSize(types[column]);
        }
        return true;
    }

    static std::uint64_t contentSize(std::uint64_t type)
    {
        static constexpr std::uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        if (type < 10)
            return fixed[type];
        if (type < 12)
            return std::uint64_t(-1); // reserved
        return (type - 12) / 2;
    }

    bool decodeValue(std::uint64_t type, const std::uint8_t* p, const FieldDef& field, SalvagedValue& value)
    {
        if (type == 0) {
            value = std::monostate();
            return true;
        }
        if ((type >= 1 && type <= 6) || type == 8 || type == 9) {
            std::int64_t number = 0;
            if (type == 9) {
                number = 1;
            } else if (type != 8) {
                const auto bytes = static_cast<int>(contentSize(type));
                // Big-endian two's complement of 1 to 8 bytes.
                std::uint64_t raw = (p[0] & 0x80) ? ~std::uint64_t(0) : 0;
                for (int i = 0; i < bytes; ++i)
                    raw = (raw << 8) | p[i];
                number = static_cast<std::int64_t>(raw);
            }
            if (field.type == FieldType::String)
                return false;
            if (field.type == FieldType::Float)
                value = static_cast<double>(number);
            else
                value = number;
            return true;
        }
        if (type == 7) {
            std::uint64_t raw = 0;
            for (int i = 0; i < 8; ++i)
                raw = (raw << 8) | p[i];
            double real = 0;
            std::memcpy(&real, &raw, sizeof real);
            if (!std::isfinite(real))
                return false;
            if (field.type == FieldType::Float) {
                value = real;
                return true;
            }
            if (isIntegerType(field.type) && std::trunc(real) == real && std::fabs(real) < 9.0e18) {
                value = static_cast<std::int64_t>(real);
                return true;
            }
            return false;
        }
        if (type >= 13 && type % 2 == 1 && field.type == FieldType::String) {
            const auto size = static_cast<qsizetype>(contentSize(type));
            QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            QString text = decoder.decode(QByteArrayView(p, size));
            if (decoder.hasError())
                return false;
            value = std::move(text);
            return true;
        }
        return false;
    }

    const File& m_file;
    const TableDef& m_definition;
    bool m_keyed;
    std::vector<int> m_targets; // for each record column, its field, or -1
    std::size_t m_sourceKeyColumns = 0;
    std::vector<std::size_t> m_targetKey; // fields of the definition's key
    std::vector<std::vector<SalvagedValue>> m_rows;
    std::map<std::int64_t, std::vector<SalvagedValue>> m_rowsById;
    std::int64_t m_refused = 0;
};

bool validPageSize(std::int64_t size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

void setGeometry(File& file, std::int64_t pageSize, std::int64_t reserved)
{
    file.pageSize = pageSize;
    file.usable = pageSize - reserved;
    file.pageCount = (file.size + pageSize - 1) / pageSize;
    file.skip.assign(static_cast<std::size_t>(file.pageCount + 1), false);
    // Page 1 holds the file header and the schema, never rows of the table.
    if (file.pageCount >= 1)
        file.skip[1] = true;
}

// With a readable file header: the page size it names, and the pages it says hold no rows (the
// schema page, the free pages, whatever lies past the database's end).
bool readHeader(File& file)
{
    static const char magic[] = "SQLite format 3";
    if (file.size < kHeaderSize || std::memcmp(file.data, magic, sizeof magic) != 0)
        return false;
    std::int64_t pageSize = be16(file.data + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const std::int64_t reserved = file.data[20];
    if (!validPageSize(pageSize) || pageSize - reserved < 480)
        return false;
    setGeometry(file, pageSize, reserved);

    const std::int64_t declaredPages = be32(file.data + 28);
    if (declaredPages > 0 && be32(file.data + 92) == be32(file.data + 24) && declaredPages < file.pageCount) {
        for (std::int64_t number = declaredPages + 1; number <= file.pageCount; ++number)
            file.skip[static_cast<std::size_t>(number)] = true;
    }

    // The free pages keep what was deleted; their rows are not the table's any more.
    std::int64_t trunk = be32(file.data + 32);
    std::set<std::int64_t> seen;
    while (trunk >= 2 && trunk <= file.pageCount && seen.insert(trunk).second && file.available(trunk) >= 8) {
        file.skip[static_cast<std::size_t>(trunk)] = true;
        const std::uint8_t* page = file.page(trunk);
        const std::int64_t leaves = std::min<std::int64_t>(be32(page + 4), (file.available(trunk) - 8) / 4);
        for (std::int64_t i = 0; i < leaves; ++i) {
            const std::int64_t leaf = be32(page + 8 + 4 * i);
            if (leaf >= 2 && leaf <= file.pageCount)
                file.skip[static_cast<std::size_t>(leaf)] = true;
        }
        trunk = be32(page);
    }
    return true;
}

// The layout the file itself declares, when its schema can still be read: an older table keeps
// the columns and key it was made with. The file is opened as unchangeable, so nothing (a journal
// left beside it included) is ever written to it.
std::optional<SourceLayout> layoutInFile(const QString& path)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    SourceLayout layout;
    bool withoutRowid = false;
    bool read = false;
    const QByteArray schema
        = "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + StoredTableName().toUtf8() + "'";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, schema.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        withoutRowid = sql && QByteArray(sql).toUpper().contains("WITHOUT ROWID");
        read = true;
    }
    sqlite3_finalize(statement);
    std::vector<std::pair<int, QString>> key; // position in the key, column
    const QByteArray columns = "PRAGMA table_info(" + QuoteName(StoredTableName()).toUtf8() + ")";
    statement = nullptr;
    if (read && sqlite3_prepare_v2(db, columns.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
            layout.recordColumns << name;
            if (const int position = sqlite3_column_int(statement, 5); position > 0)
                key.emplace_back(position, name);
        }
        read = result == SQLITE_DONE && !layout.recordColumns.isEmpty();
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    if (!read)
        return std::nullopt;
    if (withoutRowid) {
        // Kept in key order: the key columns come first in every record.
        std::sort(key.begin(), key.end());
        QStringList ordered;
        for (const auto& [position, name] : key)
            ordered << name;
        layout.keyColumns = ordered;
        for (const QString& column : layout.recordColumns) {
            if (!layout.keyColumns.contains(column))
                ordered << column;
        }
        layout.recordColumns = ordered;
    }
    return layout;
}

} // namespace

SalvagedRows SalvageTableFile(const QString& path, const TableDef& definition)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly) || source.size() == 0)
        return {};
    QByteArray copy;
    File file;
    file.size = source.size();
    file.data = source.map(0, file.size);
    if (!file.data) {
        copy = source.readAll();
        file.data = reinterpret_cast<const std::uint8_t*>(copy.constData());
        file.size = copy.size();
    }

    if (readHeader(file))
        return Reader(file, definition, layoutInFile(path).value_or(layoutOf(definition))).read();

    // Without a header the page size is unknown: take the size under which most rows read back,
    // the engine's default first.
    SalvagedRows best;
    bool first = true;
    for (std::int64_t pageSize : {4096, 512, 1024, 2048, 8192, 16384, 32768, 65536}) {
        setGeometry(file, pageSize, 0);
        SalvagedRows rows = Reader(file, definition, layoutOf(definition)).read();
        if (first || rows.rows.size() > best.rows.size()) {
            best = std::move(rows);
            first = false;
        }
    }
    return best;
}

} // namespace rivola
