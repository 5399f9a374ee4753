// Field access on the current row by name or by position, and the checks every access starts
// with (the table is open, it is being edited or not).
#include "platform/dbengine/table.h"

#include "platform/dbengine/engineerror.h"

#include <stdexcept>

namespace rivola {

// Each by-name overload resolves the name through fieldIndex, which throws DataAccessError for an
// unknown name and requires an open table.
bool Table::isNull(const QString& field) const
{
    return isNull(fieldIndex(field));
}

std::int64_t Table::asInteger(const QString& field) const
{
    return asInteger(fieldIndex(field));
}

double Table::asFloat(const QString& field) const
{
    return asFloat(fieldIndex(field));
}

bool Table::asBoolean(const QString& field) const
{
    return asBoolean(fieldIndex(field));
}

int Table::asDate(const QString& field) const
{
    return asDate(fieldIndex(field));
}

QString Table::asString(const QString& field) const
{
    return asString(fieldIndex(field));
}

void Table::setInteger(const QString& field, std::int64_t value)
{
    setInteger(fieldIndex(field), value);
}

void Table::setFloat(const QString& field, double value)
{
    setFloat(fieldIndex(field), value);
}

void Table::setBoolean(const QString& field, bool value)
{
    setBoolean(fieldIndex(field), value);
}

void Table::setDate(const QString& field, int dayNumber)
{
    setDate(fieldIndex(field), dayNumber);
}

void Table::setString(const QString& field, const QString& value)
{
    setString(fieldIndex(field), value);
}

void Table::setNull(const QString& field)
{
    // Stores an empty Value, the same state that isNull reports.
    writable(fieldIndex(field)) = Value();
}

bool Table::isNull(int field) const
{
    return std::holds_alternative<std::monostate>(current(field));
}

// A double is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. Text must parse whole as an
// integer, otherwise the result is 0: "42" gives 42, "4.5" gives 0. Null also gives 0.
std::int64_t Table::asInteger(int field) const
{
    const Value& value = current(field);
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<QString>(&value))
        return text->toLongLong();
    return 0;
}

// Text that does not parse, and null, both give 0.
double Table::asFloat(int field) const
{
    const Value& value = current(field);
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* text = std::get_if<QString>(&value))
        return text->toDouble();
    return 0;
}

// Null gives an empty string. A double uses QString::number's default format of six significant
// digits, so 1234567.0 gives "1.23457e+06".
QString Table::asString(int field) const
{
    const Value& value = current(field);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real);
    return QString();
}

// The setters store values as given, with no conversion to the column's type and no range check.
void Table::setInteger(int field, std::int64_t value)
{
    writable(field) = value;
}

void Table::setFloat(int field, double value)
{
    writable(field) = value;
}

void Table::setString(int field, const QString& value)
{
    writable(field) = value;
}

// Returns the first exact, case-sensitive match by position, or -1 when none matches.
int Table::fieldIndexOrMinus(const QString& field) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == field)
            return static_cast<int>(i);
    }
    return -1;
}

int Table::fieldIndex(const QString& field) const
{
    requireOpen();
    const int index = fieldIndexOrMinus(field);
    if (index < 0)
        throw DataAccessError(QStringLiteral("テーブル '%1' に項目 '%2' がありません").arg(m_name, field));
    return index;
}

// The message counts fields from 1, so index 4 is reported as the fifth.
const Table::Value& Table::current(int field) const
{
    requireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= m_row.size())
        throw DataAccessError(QStringLiteral("テーブル '%1' に %2 番目の項目がありません").arg(m_name).arg(field + 1));
    return m_row[field];
}

// Writing is refused in Browse state; only editing or appending allows it.
Table::Value& Table::writable(int field)
{
    requireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= m_row.size())
        throw DataAccessError(QStringLiteral("テーブル '%1' に %2 番目の項目がありません").arg(m_name).arg(field + 1));
    if (m_state == State::Browse)
        throw DataAccessError(notEditingText());
    return m_row[field];
}

// A closed table is treated as a programming error, so it throws std::logic_error rather than
// DataAccessError.
void Table::requireOpen() const
{
    if (!m_open)
        throw std::logic_error("the table is not open");
}

// Moving the cursor, seeking and ranges are all refused while a row is being edited or appended.
void Table::requireBrowse() const
{
    requireOpen();
    if (m_state != State::Browse)
        throw DataAccessError(QStringLiteral("テーブル '%1' は編集中または追加中です").arg(m_name));
}

QString Table::notEditingText() const
{
    return QStringLiteral("テーブル '%1' は編集中でも追加中でもありません").arg(m_name);
}

} // namespace rivola
