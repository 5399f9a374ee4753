#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

class QSettings;

namespace rivola {

// The key of the program version's own settings: "Software\Kestrum\Rivola_" + the major version,
// the text of the FileVersion up to its first ".".
QString AppKeyFor(const QString& fileVersion);

// The key shared by every version: the version bookkeeping of the program and the updater.
inline QString VersionKey()
{
    return QStringLiteral("Software\\Kestrum\\RivolaVer");
}

// The process's own AppKey, set once at start from the program file's FileVersion.
void SetAppKey(const QString& key);
QString AppKey();

// A value could not be stored (a read-only settings folder, a full disk). Its text, in Japanese,
// names the settings file and is what the error reporting shows.
struct SettingsWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One settings key, opened for one use. Every value is stored as text: integers as decimal digits,
// booleans as "1" or "0". A missing value, or an integer whose text is not a number, reads as the
// caller's default. Sections are subkeys; writing creates them.
class Settings {
public:
    explicit Settings(const QString& key);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString readText(const QString& section, const QString& name, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& name, int defaultValue) const;
    bool readBool(const QString& section, const QString& name, bool defaultValue) const;
    // The "YES"/"NO" texts of the user's preferences: any text other than "NO" counts as yes.
    bool readYesNo(const QString& section, const QString& name, bool defaultValue) const;
    bool hasValue(const QString& section, const QString& name) const;

    void writeText(const QString& section, const QString& name, const QString& value);
    void writeInteger(const QString& section, const QString& name, int value);
    void writeBool(const QString& section, const QString& name, bool value);
    void writeYesNo(const QString& section, const QString& name, bool value);
    void deleteValue(const QString& section, const QString& name);

    // Each write and delete reaches the disk before it returns; one that cannot be stored raises
    // SettingsWriteError. A key never reads values through another key's file.

    // Where the values are kept: the registry path on Windows, the file elsewhere.
    QString location() const;

private:
    void store();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace rivola
