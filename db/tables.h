#pragma once

#include "platform/dbengine/tabledef.h"

#include <QString>

// The four tables of a database folder and their layouts.
namespace rivola {

namespace TableName {
inline QString SinseiT13() // one row per case
{
    return QStringLiteral("SinseiT13");
}
inline QString SinseiT32() // one row per borrowing or repayment of a case
{
    return QStringLiteral("SinseiT32");
}
inline QString CSConM() // the PCs that use the folder
{
    return QStringLiteral("CSConM");
}
inline QString Opcfg() // one row of settings shared by those PCs
{
    return QStringLiteral("Opcfg");
}
} // namespace TableName

TableDef SinseiT13Def();
TableDef SinseiT32Def();
TableDef CSConMDef();
TableDef OpcfgDef();

} // namespace rivola
