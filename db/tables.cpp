/*
 * Builds the layouts of the four tables: each field's name, type, text size and required flag,
 * plus the names of the key fields. RepairDamagedTable looks a layout up by table name and fills a
 * rebuilt table with salvaged values in the order of these field lists. Reordering fields here
 * therefore also changes which salvaged value lands in which column.
 */
#include "db/tables.h"

namespace rivola {

namespace {

// Size 0 marks a column that is not text. Names go through fromLatin1, which maps each byte to one
// character.
FieldDef field(const char* name, FieldType type, bool required = false)
{
    return FieldDef {QString::fromLatin1(name), type, 0, required};
}

// Text columns built here are never marked required; size is the only thing that sets them apart.
FieldDef text(const char* name, int size)
{
    return FieldDef {QString::fromLatin1(name), FieldType::String, size, false};
}

} // namespace

TableDef SinseiT13Def()
{
    // Only the two key fields, CODE and SEQ, are required; every other column may be left empty.
    return TableDef {TableName::SinseiT13(),
        {
            field("CODE", FieldType::SmallInt, true),
            field("SEQ", FieldType::SmallInt, true),
            text("NAME", 40),
            text("GYOSYA_NAME", 40),
            text("BIKO", 160),
            field("START_DAY", FieldType::Date),
            field("KEISAN_KIND", FieldType::SmallInt),
            field("RIRITSU", FieldType::Float),
            field("KABARAI_RIRITSU", FieldType::Float),
            field("START_KARI", FieldType::Integer),
            field("NOW_ZAN", FieldType::Integer),
            field("HIKINAOSIGO_ZAN", FieldType::Integer),
            field("SYONITI_UMU", FieldType::Boolean),
            field("HIKI_RIRITU", FieldType::Integer),
            field("SEISAN_KIND", FieldType::SmallInt),
            field("CHECKBOX", FieldType::SmallInt),
            field("KABARAI_HOUTEI", FieldType::SmallInt),
            field("BUNDAN", FieldType::SmallInt),
            field("SEIKYU_DAY", FieldType::Date),
            field("SITTA_DAY", FieldType::Date),
            field("SAIKOKU_DAY", FieldType::Date),
        },
        {QStringLiteral("CODE"), QStringLiteral("SEQ")}};
}

TableDef SinseiT32Def()
{
    // SEQNO is added to the case's CODE and SEQ in the key, so one case can hold many rows, one
    // per SEQNO.
    return TableDef {TableName::SinseiT32(),
        {
            field("CODE", FieldType::SmallInt, true),
            field("SEQ", FieldType::SmallInt, true),
            field("SEQNO", FieldType::SmallInt, true),
            field("DATE", FieldType::Date),
            field("KARIIRE", FieldType::Integer),
            field("HENSAI", FieldType::Integer),
            field("RIRITSU", FieldType::Float),
            field("KUGIRI", FieldType::SmallInt),
        },
        {QStringLiteral("CODE"), QStringLiteral("SEQ"), QStringLiteral("SEQNO")}};
}

TableDef CSConMDef()
{
    // Keyed by VER and CODE together. The VERSION text column of up to 12 characters is separate
    // from the integer VER.
    return TableDef {TableName::CSConM(),
        {
            field("VER", FieldType::Integer, true),
            field("CODE", FieldType::Integer, true),
            text("PCNAME", 30),
            field("CS_KUBUN", FieldType::Boolean),
            field("CreateDate", FieldType::Date),
            text("VERSION", 12),
            field("VERUPFLG", FieldType::Boolean),
        },
        {QStringLiteral("VER"), QStringLiteral("CODE")}};
}

TableDef OpcfgDef()
{
    // The key list is empty and no field is required.
    return TableDef {TableName::Opcfg(),
        {
            field("SAMAFLG", FieldType::SmallInt),
            field("BARCODE", FieldType::Boolean),
            field("HENSAIHOUHOU_TAB", FieldType::Integer),
            field("PREF", FieldType::Boolean),
            text("PROXY_ADDRESS", 60),
            field("PROXY_PORT", FieldType::SmallInt),
        },
        {}};
}

} // namespace rivola
