#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// The list of published files inside the signed configuration: one line per file in the section
// "[#MANIFEST]", "name=version,size,sha256" (size in bytes, the SHA-256 digest as 64 hexadecimal
// digits). A downloaded file is accepted only as the file its entry describes, so a signed file
// served under another name, or an older signed build, is refused. The section's name sorts before
// every version text, so an updater that does not know it never takes it for a release.
namespace rivola {

// The largest configuration the updater accepts.
inline constexpr qint64 kMaxConfigBytes = 1024 * 1024;

inline QString ManifestSectionName()
{
    return QStringLiteral("#MANIFEST");
}

struct ManifestEntry {
    QString fileName;
    QString version;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

struct Manifest {
    std::vector<ManifestEntry> entries;
    QStringList log; // lines for the window's log (entries that could not be read)

    // The entry of the file name (exact comparison); nullptr when the list has none.
    const ManifestEntry* find(const QString& fileName) const;
};

// Reads the manifest section of the configuration text (code page 932). A file listed twice keeps
// its last entry; a line that is not a plain file name with a version, a size and a digest is
// skipped and logged.
Manifest ReadManifest(const QByteArray& configText);

// The entry's line as it stands in the configuration, without its line break.
QByteArray ManifestLine(const ManifestEntry& entry);

// The configuration text with the entries' lines in its manifest section, replacing lines of the
// same file names; the section is added at the end when the text has none. Line breaks follow the
// text's own.
QByteArray WithManifestEntries(const QByteArray& configText, const std::vector<ManifestEntry>& entries);

// Empty when data is exactly the entry's file (size and digest); otherwise why not, for the log.
QString MismatchWithEntry(const QByteArray& data, const ManifestEntry& entry);

// Copies the file source into destination, hashing the bytes as they are read from the one open
// file, and stops as soon as it is longer than the entry says. Empty when what was copied is
// exactly the entry's file; otherwise why not, for the log.
QString CopyMatchingEntry(const QString& source, QIODevice& destination, const ManifestEntry& entry);

} // namespace rivola
