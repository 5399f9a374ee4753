#pragma once

#include <QString>

// The whole-database copy of rivola-calc: a folder or a server's database into another folder or
// server (CopyDatabase).
namespace rivola {

// The exit status of a copy refused because the target holds rows (nothing changed).
inline constexpr int TargetNotEmptyStatus = 3;

// Copies the database at source to target and prints one line per table of the target: its name
// and its rows, separated by a tab. With replace, the target is held alone (as a restore holds it)
// and its rows are replaced. 0 done; 1 the copy failed or was refused with nothing changed;
// TargetNotEmptyStatus a target with rows, without replace. Messages on standard error.
int RunCopyCommand(const QString& source, const QString& target, bool replace);

} // namespace rivola
