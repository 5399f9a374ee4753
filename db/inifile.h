#pragma once

#include <QString>

// The two small INI files of the database start-up ("DBPath.ini", "DBCreate.ini"). Every call
// reads the file from disk again, since other PCs write the lock file while we wait on it.
// Section and key names compare without regard to letter case, as INI files always have.
namespace rivola {

// The value, or empty when the file, the section or the key is missing. A file that exists but
// cannot be read also gives empty; then *readable, when given, is set to false (else to true).
QString ReadIniText(const QString& file, const QString& section, const QString& key, bool* readable = nullptr);

// Sets the value, keeping the rest of the file; creates the file when needed. The file is
// replaced whole, so a reader never sees half of it. False when it cannot be written, and when
// the file exists but cannot be read (what it holds would be lost).
bool WriteIniText(const QString& file, const QString& section, const QString& key, const QString& value);

} // namespace rivola
