/*
 * Opens archives through libarchive as LZH or CAB, decoding unmarked names from CP932 under a
 * UTF-8 thread locale that lasts as long as the reader. It also holds the name and mask helpers
 * shared by packing and extraction, and ListArchive, which walks the headers (and, if asked, the
 * data) for the lookup entries.
 */
#include "platform/archivers/archivereader.h"

#include <QFile>

namespace rivola::arc {

Utf8ThreadLocale::Utf8ThreadLocale()
{
    // The first of these locales that exists is used.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        m_locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
        if (m_locale != static_cast<locale_t>(0))
            break;
    }
    // With none found, the thread's locale is left as it was and the destructor does nothing.
    if (m_locale != static_cast<locale_t>(0))
        m_previous = uselocale(m_locale);
}

Utf8ThreadLocale::~Utf8ThreadLocale()
{
    if (m_locale != static_cast<locale_t>(0)) {
        // The previous locale is restored before this one is freed, since a locale in use must not
        // be freed.
        uselocale(m_previous);
        freelocale(m_locale);
    }
}

QString EntryName(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    return name ? QString::fromUtf8(name) : QString();
}

std::unique_ptr<ArchiveReader> OpenReader(Format format, const QString& path)
{
    // The locale member is built first, so the options and the open already run under UTF-8.
    auto opened = std::make_unique<ArchiveReader>();
    Reader reader(archive_read_new());
    if (format == Format::Lzh)
        archive_read_support_format_lha(reader.get());
    else
        archive_read_support_format_cab(reader.get());
    // Names not marked as Unicode are in code page 932, as the programs of this kind write them.
    archive_read_set_options(reader.get(), "hdrcharset=CP932");
    // On failure the reader is freed by its deleter, and the locale is restored as opened goes
    // away.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    opened->reader = std::move(reader);
    return opened;
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QRegularExpression MaskPattern(const QString& mask)
{
    return QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
}

QString SafeEntryName(const QString& name)
{
    // The last component, whatever separators, drive or ".." the stored path holds.
    qsizetype cut = name.size();
    // The cut goes back to the last '/' or '\'. For "..\\dir/C:evil.txt" this leaves "C:evil.txt",
    // and the drive is then stripped to "evil.txt".
    while (cut > 0 && !IsSeparator(name[cut - 1]))
        --cut;
    QString last = name.mid(cut);
    if (last.size() >= 2 && last[1] == QLatin1Char(':'))
        last = last.mid(2);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    // Control characters and U+FFFD, the mark of an undecodable byte, make a name unusable.
    for (QChar c : last)
        if (c.unicode() < 0x20 || c == QChar::ReplacementCharacter)
            return {};
    return last;
}

bool ListArchive(Format format, const QString& path, bool verifyData, std::vector<ListedEntry>& entries)
{
    entries.clear();
    auto reader = OpenReader(format, path);
    if (!reader)
        return false;
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        ListedEntry listed;
        listed.storedName = EntryName(entry);
        listed.size = archive_entry_size(entry);
        listed.mtime = archive_entry_mtime(entry);
        listed.isFile = archive_entry_filetype(entry) == AE_IFREG;
        if (verifyData) {
            char buffer[64 * 1024];
            la_ssize_t got;
            // The data is read through and thrown away, so that libarchive checks it. Entries
            // listed before a failure stay in entries.
            while ((got = archive_read_data(reader->get(), buffer, sizeof buffer)) > 0) { }
            if (got < 0)
                return false;
        }
        entries.push_back(listed);
    }
    // Any status other than ARCHIVE_EOF that ends the walk makes the archive not whole.
    return status == ARCHIVE_EOF;
}

} // namespace rivola::arc
