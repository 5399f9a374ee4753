#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace rivola {

enum class FieldType {
    SmallInt, // 16-bit signed integer
    Integer, // 32-bit signed integer
    Float, // 64-bit floating point
    Boolean,
    Date, // whole days since 1899-12-30
    String, // text of at most `size` bytes in code page 932
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // bytes, for strings only
    bool required = false;

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// The layout of one table. The primary key lists integer columns in index order; a table without
// one keeps its rows in the order they were appended.
struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    QStringList primaryKey;
};

} // namespace rivola
