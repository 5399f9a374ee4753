#include "platform/archivers/archivecore.h"

#include "platform/archivers/lzhwriter.h"
#include "platform/os/sjis.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>
#include <libgcab.h>

#include <memory>

#include <clocale>
#include <locale.h>

namespace rivola::arc {

namespace {

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

// libarchive hands entry names over in the thread's locale and gives up on a name it cannot
// convert. While an archive is read, the thread works in a UTF-8 locale (the process's own locale
// is left alone), so every name arrives as UTF-8.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale()
    {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            m_locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (m_locale != static_cast<locale_t>(0))
                break;
        }
        if (m_locale != static_cast<locale_t>(0))
            m_previous = uselocale(m_locale);
    }
    ~Utf8ThreadLocale()
    {
        if (m_locale != static_cast<locale_t>(0)) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t m_locale = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

// A reader of one archive, in a UTF-8 thread locale while it lives.
struct ArchiveReader {
    Utf8ThreadLocale locale;
    Reader reader;
    archive* get() const { return reader.get(); }
    explicit operator bool() const { return bool(reader); }
};

QString EntryName(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    return name ? QString::fromUtf8(name) : QString();
}

std::unique_ptr<ArchiveReader> OpenReader(Format format, const QString& path)
{
    auto opened = std::make_unique<ArchiveReader>();
    Reader reader(archive_read_new());
    if (format == Format::Lzh)
        archive_read_support_format_lha(reader.get());
    else
        archive_read_support_format_cab(reader.get());
    // Names not marked as Unicode are in code page 932, as the programs of this kind write them.
    archive_read_set_options(reader.get(), "hdrcharset=CP932");
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    opened->reader = std::move(reader);
    return opened;
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool EndsWithSeparator(const QString& text)
{
    return !text.isEmpty() && IsSeparator(text.back());
}

// A wildcard mask ("*", "?") of a name, letter case ignored.
QRegularExpression MaskPattern(const QString& mask)
{
    return QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
}

bool IsMask(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool ReadResponseFile(const QString& path, QStringList& names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString name = QString::fromLocal8Bit(raw).trimmed();
        if (name.size() >= 2 && name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"'))
            name = name.mid(1, name.size() - 2);
        if (!name.isEmpty())
            names << name;
    }
    return true;
}

// One file to go into an archive: from the disk, or kept from the archive being updated.
struct PackItem {
    QString name; // stored name, "/" between folders
    QString sourcePath;
    QByteArray keptData;
    qint64 mtime = 0;
};

bool ReadKeptEntries(Format format, const QString& path, std::vector<PackItem>& items, QString& output)
{
    auto reader = OpenReader(format, path);
    if (!reader) {
        output = QStringLiteral("書庫を読めません: ") + path;
        return false;
    }
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        PackItem item;
        item.name = SafeEntryName(EntryName(entry));
        item.mtime = archive_entry_mtime(entry);
        QByteArray data;
        char buffer[64 * 1024];
        la_ssize_t got;
        while ((got = archive_read_data(reader->get(), buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<qsizetype>(got));
        if (got < 0 || item.name.isEmpty()) {
            output = QStringLiteral("書庫を読めません: ") + path;
            return false;
        }
        item.keptData = data;
        items.push_back(item);
    }
    if (status != ARCHIVE_EOF) {
        output = QStringLiteral("書庫を読めません: ") + path;
        return false;
    }
    return true;
}

void AddOrReplace(std::vector<PackItem>& items, PackItem item)
{
    for (PackItem& existing : items) {
        if (existing.name.compare(item.name, Qt::CaseInsensitive) == 0) {
            existing = std::move(item);
            return;
        }
    }
    items.push_back(std::move(item));
}

bool ItemData(const PackItem& item, QByteArray& data)
{
    if (item.sourcePath.isEmpty()) {
        data = item.keptData;
        return true;
    }
    QFile file(item.sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

int WriteLzh(const QString& archivePath, const std::vector<PackItem>& items, QString& output)
{
    QSaveFile out(archivePath);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        output = QStringLiteral("書庫を作れません: ") + archivePath;
        return kErrorCannotWrite;
    }
    for (const PackItem& item : items) {
        QByteArray data;
        if (!ItemData(item, data)) {
            output = QStringLiteral("ファイルを読めません: ") + item.sourcePath;
            return kErrorFileOpen;
        }
        const QByteArray name = ToSjis(item.name);
        if (FromSjis(name) != item.name) {
            output = QStringLiteral("ファイル名を Shift-JIS で表せません: ") + item.name;
            return kErrorFileStyle;
        }
        const QByteArray member = lzh::LzhMember(name, data, item.mtime);
        if (out.write(member) != member.size()) {
            output = QStringLiteral("書庫を書けません: ") + archivePath;
            return kErrorCannotWrite;
        }
    }
    const char end = 0;
    if (out.write(&end, 1) != 1 || !out.commit()) {
        output = QStringLiteral("書庫を書けません: ") + archivePath;
        return kErrorCannotWrite;
    }
    return kOk;
}

template <typename T> struct GObjectPtr {
    T* p = nullptr;
    ~GObjectPtr()
    {
        if (p)
            g_object_unref(p);
    }
};

int WriteCab(const QString& archivePath, const std::vector<PackItem>& items, QString& output)
{
    GObjectPtr<GCabCabinet> cabinet {gcab_cabinet_new()};
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    GError* error = nullptr;
    for (const PackItem& item : items) {
        QByteArray data;
        if (!ItemData(item, data)) {
            g_object_unref(folder);
            output = QStringLiteral("ファイルを読めません: ") + item.sourcePath;
            return kErrorFileOpen;
        }
        GBytes* bytes = g_bytes_new(data.constData(), static_cast<gsize>(data.size()));
        QString name = item.name;
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        GCabFile* file = gcab_file_new_with_bytes(name.toUtf8().constData(), bytes);
        g_bytes_unref(bytes);
        GDateTime* when = g_date_time_new_from_unix_utc(item.mtime);
        gcab_file_set_date_time(file, when);
        g_date_time_unref(when);
        const gboolean added = gcab_folder_add_file(folder, file, FALSE, nullptr, &error);
        g_object_unref(file);
        if (!added) {
            g_object_unref(folder);
            output = QString::fromUtf8(error->message);
            g_error_free(error);
            return kErrorCannotWrite;
        }
    }
    const gboolean folderAdded = gcab_cabinet_add_folder(cabinet.p, folder, &error);
    g_object_unref(folder);
    if (!folderAdded) {
        output = QString::fromUtf8(error->message);
        g_error_free(error);
        return kErrorCannotWrite;
    }
    GObjectPtr<GOutputStream> memory {g_memory_output_stream_new_resizable()};
    if (!gcab_cabinet_write_simple(cabinet.p, memory.p, nullptr, nullptr, nullptr, &error)
        || !g_output_stream_close(memory.p, nullptr, &error)) {
        output = QString::fromUtf8(error->message);
        g_error_free(error);
        return kErrorCannotWrite;
    }
    auto* stream = G_MEMORY_OUTPUT_STREAM(memory.p);
    const char* bytes = static_cast<const char*>(g_memory_output_stream_get_data(stream));
    const auto size = static_cast<qint64>(g_memory_output_stream_get_data_size(stream));
    QSaveFile out(archivePath);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes, size) != size || !out.commit()) {
        output = QStringLiteral("書庫を書けません: ") + archivePath;
        return kErrorCannotWrite;
    }
    return kOk;
}

// The files a name or mask stands for: a mask is looked up in its folder (files only).
bool ExpandName(const QString& name, const QString& baseFolder, QStringList& paths)
{
    const QString full = QDir::isAbsolutePath(name) || baseFolder.isEmpty() ? name : QDir(baseFolder).filePath(name);
    const QFileInfo info(full);
    if (!IsMask(info.fileName())) {
        if (!info.isFile())
            return false;
        paths << info.absoluteFilePath();
        return true;
    }
    const QRegularExpression pattern = MaskPattern(info.fileName());
    const QDir dir = info.absoluteDir();
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (pattern.match(entry.fileName()).hasMatch())
            paths << entry.absoluteFilePath();
    return true;
}

int Pack(Format format, const Command& command, QString& output)
{
    std::vector<PackItem> items;
    if (QFileInfo::exists(command.archive) && !ReadKeptEntries(format, command.archive, items, output))
        return kErrorNotArchive;

    const QString base = command.folder.isEmpty() ? QString() : QDir(command.folder).absolutePath();
    QStringList paths;
    for (const QString& name : command.files) {
        if (!ExpandName(name, base, paths)) {
            output = QStringLiteral("ファイルが見つかりません: ") + name;
            return kErrorNotExist;
        }
    }
    if (paths.isEmpty()) {
        output = QStringLiteral("書庫に入れるファイルがありません。");
        return kErrorNotExist;
    }
    const QString archiveFull = QFileInfo(command.archive).absoluteFilePath();
    for (const QString& path : paths) {
        if (path == archiveFull)
            continue;
        PackItem item;
        item.sourcePath = path;
        // Under the base folder an entry keeps its relative path, elsewhere its file name only.
        const QString relative = base.isEmpty() ? QString() : QDir(base).relativeFilePath(path);
        item.name
            = !relative.isEmpty() && !relative.startsWith(QStringLiteral("..")) ? relative : QFileInfo(path).fileName();
        item.mtime = QFileInfo(path).lastModified().toSecsSinceEpoch();
        AddOrReplace(items, std::move(item));
    }
    const int result
        = format == Format::Lzh ? WriteLzh(command.archive, items, output) : WriteCab(command.archive, items, output);
    if (result == kOk)
        output = QString::number(items.size()) + QStringLiteral(" 個のファイルを書庫に格納しました。");
    return result;
}

bool WantedBy(const QStringList& masks, const QString& name)
{
    if (masks.isEmpty())
        return true;
    for (const QString& mask : masks)
        if (MaskPattern(QFileInfo(mask).fileName()).match(name).hasMatch())
            return true;
    return false;
}

// The entry may be extracted: a plain file with a safe name, or a folder (which is passed over).
bool CheckEntry(archive_entry* entry, QString& name, QString& output)
{
    const QString stored = EntryName(entry);
    if (archive_entry_filetype(entry) == AE_IFDIR)
        return true;
    name = SafeEntryName(stored);
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr
        || archive_entry_symlink(entry) != nullptr) {
        output = QStringLiteral("ファイル以外の項目は展開しません: ") + stored;
        return false;
    }
    if (name.isEmpty()) {
        output = QStringLiteral("展開できない名前の項目があります: ") + stored;
        return false;
    }
    return true;
}

int Extract(Format format, const Command& command, QString& output)
{
    const QString destination = command.folder.isEmpty() ? QDir::currentPath() : command.folder;
    if (!QFileInfo(destination).isDir()) {
        output = QStringLiteral("展開先のフォルダがありません: ") + destination;
        return kErrorCannotWrite;
    }
    // First every header is checked, so a bad entry stops the extraction before anything is written.
    {
        auto reader = OpenReader(format, command.archive);
        if (!reader) {
            output = QStringLiteral("書庫を開けません: ") + command.archive;
            return kErrorNotArchive;
        }
        archive_entry* entry = nullptr;
        int status;
        while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
            QString name;
            if (!CheckEntry(entry, name, output))
                return kErrorFileStyle;
        }
        if (status != ARCHIVE_EOF) {
            output
                = QStringLiteral("書庫が壊れています: ") + QString::fromLocal8Bit(archive_error_string(reader->get()));
            return kErrorNotArchive;
        }
    }
    auto reader = OpenReader(format, command.archive);
    if (!reader) {
        output = QStringLiteral("書庫を開けません: ") + command.archive;
        return kErrorNotArchive;
    }
    archive_entry* entry = nullptr;
    int status;
    int count = 0;
    while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        QString name;
        if (!CheckEntry(entry, name, output))
            return kErrorFileStyle;
        if (archive_entry_filetype(entry) == AE_IFDIR || !WantedBy(command.files, name))
            continue;
        // Written under a temporary name and renamed: a link already lying at the name is
        // replaced, never followed, and a damaged entry leaves nothing behind.
        const QString target = QDir(destination).filePath(name);
        const QFileInfo existing(target);
        if ((existing.isSymLink() && !QFile::remove(target)) || (!existing.isSymLink() && existing.isDir())) {
            output = QStringLiteral("ファイルを作れません: ") + target;
            return kErrorCannotWrite;
        }
        QSaveFile out(target);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly)) {
            output = QStringLiteral("ファイルを作れません: ") + target;
            return kErrorCannotWrite;
        }
        char buffer[64 * 1024];
        la_ssize_t got;
        while ((got = archive_read_data(reader->get(), buffer, sizeof buffer)) > 0) {
            if (out.write(buffer, got) != got) {
                output = QStringLiteral("ファイルを書けません: ") + target;
                return kErrorCannotWrite;
            }
        }
        if (got < 0) {
            output = QStringLiteral("書庫のデータが壊れています: ") + name;
            return kErrorFileCrc;
        }
        out.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)), QFileDevice::FileModificationTime);
        if (!out.commit()) {
            output = QStringLiteral("ファイルを書けません: ") + target;
            return kErrorCannotWrite;
        }
        ++count;
    }
    if (status != ARCHIVE_EOF) {
        output = QStringLiteral("書庫が壊れています: ") + QString::fromLocal8Bit(archive_error_string(reader->get()));
        return kErrorNotArchive;
    }
    output = QString::number(count) + QStringLiteral(" 個のファイルを展開しました。");
    return kOk;
}

} // namespace

QString FromLocal(const char* text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

bool ParseCommandLine(const QString& line, Command& command, QString& error)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    bool inPiece = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inPiece = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inPiece)
                pieces << piece;
            piece.clear();
            inPiece = false;
        } else {
            piece += c;
            inPiece = true;
        }
    }
    if (inPiece)
        pieces << piece;
    if (pieces.isEmpty()) {
        error = QStringLiteral("コマンドがありません。");
        return false;
    }
    command = {};
    command.verb = pieces.takeFirst();
    for (const QString& p : pieces) {
        if (p.startsWith(QLatin1Char('-'))) {
            command.switches << p;
        } else if (command.archive.isEmpty()) {
            command.archive = p;
        } else if (command.folder.isEmpty() && command.files.isEmpty() && EndsWithSeparator(p)) {
            command.folder = p;
        } else if (p.startsWith(QLatin1Char('@'))) {
            if (!ReadResponseFile(p.mid(1), command.files)) {
                error = QStringLiteral("レスポンスファイルを読めません: ") + p.mid(1);
                return false;
            }
        } else if (!p.isEmpty()) {
            command.files << p;
        }
    }
    if (command.archive.isEmpty()) {
        error = QStringLiteral("書庫の名前がありません。");
        return false;
    }
    return true;
}

int RunCommand(Format format, const QString& line, QString& output)
{
    Command command;
    if (!ParseCommandLine(line, command, output))
        return kErrorCommandName;
    const QString verb = command.verb.toLower();
    const bool pack = format == Format::Lzh ? (verb == QLatin1String("a") || verb == QLatin1String("u"))
                                            : verb == QLatin1String("-a");
    const bool extract = format == Format::Lzh ? (verb == QLatin1String("x") || verb == QLatin1String("e"))
                                               : verb == QLatin1String("-x");
    if (pack)
        return Pack(format, command, output);
    if (extract)
        return Extract(format, command, output);
    output = QStringLiteral("このコマンドは使えません: ") + command.verb;
    return kErrorCommandName;
}

QString SafeEntryName(const QString& name)
{
    // The last component, whatever separators, drive or ".." the stored path holds.
    qsizetype cut = name.size();
    while (cut > 0 && !IsSeparator(name[cut - 1]))
        --cut;
    QString last = name.mid(cut);
    if (last.size() >= 2 && last[1] == QLatin1Char(':'))
        last = last.mid(2);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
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
            while ((got = archive_read_data(reader->get(), buffer, sizeof buffer)) > 0) { }
            if (got < 0)
                return false;
        }
        entries.push_back(listed);
    }
    return status == ARCHIVE_EOF;
}

} // namespace rivola::arc
