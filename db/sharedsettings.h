#pragma once

#include <QString>

// The settings every PC of a database folder shares, kept in the one row of Opcfg and copied to
// and from this PC's own settings (section SETTING of AppKey).
namespace rivola {

// Flag bits of HENSAIHOUHOU_TAB.
namespace SharedFlag {
inline constexpr int Seireki = 0x80; // dates in the Western calendar
inline constexpr int UpdateKanri = 0x400; // the automatic update check is off
inline constexpr int Proxy = 0x800; // a proxy server is used
} // namespace SharedFlag

// Writes this PC's SEIREKI, UPDATEKANRI, PROXY, PROXY_ADDRESS and PROXY_PORT into the Opcfg row,
// making the row when the table is empty.
void StoreSharedSettings(const QString& databaseFolder);

// Writes the values of the Opcfg row into this PC's settings.
void LoadSharedSettings(const QString& databaseFolder);

} // namespace rivola
