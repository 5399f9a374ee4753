#pragma once

#include "platform/archivers/archivecore.h"

#include <QRegularExpression>
#include <QString>

#include <functional>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <locale.h>

// What packing and extraction share of reading an archive through libarchive.
namespace rivola::arc {

// libarchive hands entry names over in the thread's locale and gives up on a name it cannot
// convert. While an archive is read, the thread works in a UTF-8 locale (the process's own locale
// is left alone), so every name arrives as UTF-8.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale();
    ~Utf8ThreadLocale();
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t m_locale = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

// A reader of one archive, in a UTF-8 thread locale while it lives.
struct ArchiveReader {
    Utf8ThreadLocale locale;
    Reader reader;
    archive* get() const { return reader.get(); }
    explicit operator bool() const { return bool(reader); }
};

// Opens the archive for reading as the format; null when it cannot be opened.
std::unique_ptr<ArchiveReader> OpenReader(Format format, const QString& path);

// The entry's stored path, decoded.
QString EntryName(archive_entry* entry);

bool IsSeparator(QChar c);

// A wildcard mask ("*", "?") of a name, letter case ignored.
QRegularExpression MaskPattern(const QString& mask);

// The two operations of a command line.
int Pack(Format format, const Command& command, QString& output);
int Extract(Format format, const Command& command, QString& output);

// What one extraction may write. An entry larger than maxEntryBytes, or the entries together
// larger than the free space of the destination, are refused before anything is written; an
// entry never writes more bytes than its header declares.
struct ExtractLimits {
    // No table file comes near this: the database holds tens of megabytes at most.
    static constexpr qint64 DefaultMaxEntryBytes = qint64(1) << 30;
    qint64 maxEntryBytes = DefaultMaxEntryBytes;
    // Free bytes of the destination folder's volume; unset means asking the file system.
    std::function<qint64(const QString& folder)> freeBytes;
};
int Extract(Format format, const Command& command, QString& output, const ExtractLimits& limits);

} // namespace rivola::arc
