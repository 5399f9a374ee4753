// The check of a row before it is stored: required values, integer ranges, texts cut to their
// column size.
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/sjis.h"

#include <cmath>
#include <limits>

namespace rivola {

namespace {

struct IntegerRange {
    std::int64_t low;
    std::int64_t high;
};

// Boolean accepts any 64-bit value because checkRow reduces it to 0 or 1 afterwards. Integer, Date
// and every other integer type get the 32-bit bounds.
IntegerRange rangeOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case FieldType::Boolean:
        return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    default:
        return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    }
}

// SmallInt, Integer, Boolean and Date all count as integer columns here.
bool isIntegerType(FieldType type)
{
    return type != FieldType::Float && type != FieldType::String;
}

} // namespace

// Converts the row in place to each column's stored form and throws on the first value that does
// not fit. The row needs at least one entry per field.
void Table::checkRow(std::vector<Value>& row) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDef& field = m_fields[i];
        Value& value = row[i];
        // A null passes unless the field is required.
        if (std::holds_alternative<std::monostate>(value)) {
            if (field.required)
                throw DataAccessError(
                    QStringLiteral("テーブル '%1' の項目 '%2' には値が必要です").arg(m_name, field.name));
            continue;
        }
        if (isIntegerType(field.type)) {
            std::int64_t number = 0;
            if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                number = *integer;
            } else if (const auto* real = std::get_if<double>(&value)) {
                // The double must be finite and whole, and no larger in size than 9e18, which
                // keeps the cast inside int64. So 3.0 becomes 3, while 3.5 and NaN throw.
                if (!std::isfinite(*real) || std::trunc(*real) != *real || std::fabs(*real) > 9.0e18)
                    throw DataAccessError(QStringLiteral("テーブル '%1' の項目 '%2' に %3 は整数として入りません")
                                              .arg(m_name, field.name)
                                              .arg(*real));
                number = static_cast<std::int64_t>(*real);
            } else {
                bool ok = false;
                // The whole text must parse: "12" passes, while "1.5" and an empty text throw.
                number = std::get<QString>(value).toLongLong(&ok);
                if (!ok)
                    throw DataAccessError(QStringLiteral("テーブル '%1' の項目 '%2' に '%3' は整数として入りません")
                                              .arg(m_name, field.name, std::get<QString>(value)));
            }
            const IntegerRange range = rangeOf(field.type);
            // The range is checked after conversion. For example, 40000 in a SmallInt throws.
            if (number < range.low || number > range.high)
                throw DataAccessError(
                    QStringLiteral("テーブル '%1' の項目 '%2' に %3 は入りません。入る範囲は %4 ～ %5 です")
                        .arg(m_name, field.name)
                        .arg(number)
                        .arg(range.low)
                        .arg(range.high));
            // Any non-zero value is stored as 1, so 5 becomes 1.
            if (field.type == FieldType::Boolean)
                number = number != 0 ? 1 : 0;
            value = number;
        } else if (field.type == FieldType::Float) {
            // A double is kept as it is, an integer widens, and text must parse as a number.
            if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                value = static_cast<double>(*integer);
            } else if (const auto* text = std::get_if<QString>(&value)) {
                bool ok = false;
                const double number = text->toDouble(&ok);
                if (!ok)
                    throw DataAccessError(QStringLiteral("テーブル '%1' の項目 '%2' に '%3' は数値として入りません")
                                              .arg(m_name, field.name, *text));
                value = number;
            }
        } else {
            // Numbers are first turned into text, then cut to the column's size in bytes.
            QString text;
            if (const auto* integer = std::get_if<std::int64_t>(&value))
                text = QString::number(*integer);
            else if (const auto* real = std::get_if<double>(&value))
                text = QString::number(*real);
            else
                text = std::get<QString>(value);
            value = CutToSjisBytes(text, field.size);
        }
    }
}

} // namespace rivola
