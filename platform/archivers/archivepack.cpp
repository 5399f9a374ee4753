/*
 * Builds an LZH or CAB archive from files named on a command line. When an archive already exists
 * at the path, its regular files are first read whole into memory as kept items. Each name or mask
 * then expands to regular files, which replace kept items of the same stored name (letter case
 * ignored) or are added after them. WriteLzh or WriteCab writes the archive under another name and
 * gives it the archive's name only after success, so a failure leaves any previous archive as it
 * was. Results are the error numbers of the command entry, with a message in output.
 */
#include "platform/archivers/archivereader.h"

#include "platform/archivers/lzhwriter.h"
#include "platform/os/sjis.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <libgcab.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include <vector>

namespace rivola::arc {

namespace {

bool IsMask(const QString& name)
{
    // Only '*' and '?' make a name a mask.
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// One file to go into an archive: from the disk, or kept from the archive being updated.
struct PackItem {
    // An empty sourcePath means the item's bytes are in keptData.
    QString name; // stored name, "/" between folders
    QString sourcePath;
    QByteArray keptData;
    qint64 mtime = 0;
};

// Kept names are cut to their last component, so "docs/a.txt" is kept as "a.txt". Folders and
// links are dropped, and an entry without a safe name fails the read.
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
        // A new file takes the kept item's place in the order: "readme.txt" replaces a kept
        // "README.TXT" and is stored under the new spelling.
        if (existing.name.compare(item.name, Qt::CaseInsensitive) == 0) {
            existing = std::move(item);
            return;
        }
    }
    items.push_back(std::move(item));
}

// Files are read in pieces of this size: a file is never held whole.
constexpr qint64 kReadPiece = 64 * 1024;

// systemError is errno as the failed write left it: Qt reports a short write on a full disk as
// a plain write error.
int WriteFailure(const QFileDevice& out, int systemError, const QString& archivePath, QString& output)
{
    // Callers pass errno right after the failed write, before any other call can change it.
    if (out.error() == QFileDevice::ResourceError || systemError == ENOSPC || systemError == EDQUOT) {
        output = QStringLiteral("ディスクの空きが足りないため、書庫を書けません: ") + archivePath;
        return kErrorDiskSpace;
    }
    output = QStringLiteral("書庫を書けません: ") + archivePath;
    return kErrorCannotWrite;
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
        const QByteArray name = ToSjis(item.name);
        // The name must come back unchanged from Shift-JIS. Returning before commit discards the
        // partial archive.
        if (FromSjis(name) != item.name) {
            output = QStringLiteral("ファイル名を Shift-JIS で表せません: ") + item.name;
            return kErrorFileStyle;
        }
        if (item.sourcePath.isEmpty()) {
            // Kept data goes out from memory in one piece; files from disk are streamed in
            // kReadPiece blocks.
            const QByteArray member = lzh::LzhMember(name, item.keptData, item.mtime);
            if (out.write(member) != member.size())
                return WriteFailure(out, errno, archivePath, output);
            continue;
        }
        QFile in(item.sourcePath);
        if (!in.open(QIODevice::ReadOnly)) {
            output = QStringLiteral("ファイルを読めません: ") + item.sourcePath;
            return kErrorFileOpen;
        }
        switch (lzh::WriteLzhMember(out, name, in, item.mtime, kReadPiece)) {
        case lzh::MemberWrite::Written:
            break;
        case lzh::MemberWrite::ReadFailed:
            output = QStringLiteral("ファイルを読めません: ") + item.sourcePath;
            return kErrorFileOpen;
        case lzh::MemberWrite::TooLarge:
            output = QStringLiteral("書庫に入れるには大きすぎるファイルです: ") + item.sourcePath;
            return kErrorFileStyle;
        case lzh::MemberWrite::WriteFailed:
            return WriteFailure(out, errno, archivePath, output);
        }
    }
    const char end = 0;
    // One zero byte after the last member ends the LZH archive, and commit then gives the file the
    // archive's name.
    if (out.write(&end, 1) != 1 || !out.commit())
        return WriteFailure(out, errno, archivePath, output);
    return kOk;
}

// Holds one GObject reference and drops it when it goes out of scope.
template <typename T> struct GObjectPtr {
    T* p = nullptr;
    ~GObjectPtr()
    {
        if (p)
            g_object_unref(p);
    }
};

int GErrorResult(GError* error, QString& output)
{
    // Only a no-space error maps to kErrorDiskSpace. The error is freed here, so callers must not
    // touch it afterwards.
    const int result = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE) ? kErrorDiskSpace : kErrorCannotWrite;
    output = QString::fromUtf8(error->message);
    g_error_free(error);
    return result;
}

// The cabinet is written straight to a file of its own beside the archive (the library reads each
// file in blocks as it writes), then given the archive's name.
int WriteCab(const QString& archivePath, const std::vector<PackItem>& items, QString& output)
{
    GObjectPtr<GCabCabinet> cabinet {gcab_cabinet_new()};
    // Every file goes into one MSZIP folder. The folder is a plain pointer, released by hand on
    // each path.
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    GError* error = nullptr;
    for (const PackItem& item : items) {
        QString name = item.name;
        // Stored names use backslashes between folders in the cabinet.
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        GCabFile* file = nullptr;
        if (item.sourcePath.isEmpty()) {
            GBytes* bytes = g_bytes_new(item.keptData.constData(), static_cast<gsize>(item.keptData.size()));
            file = gcab_file_new_with_bytes(name.toUtf8().constData(), bytes);
            g_bytes_unref(bytes);
        } else {
            GObjectPtr<GFile> source {g_file_new_for_path(QFile::encodeName(item.sourcePath).constData())};
            file = gcab_file_new_with_file(name.toUtf8().constData(), source.p);
        }
        GDateTime* when = g_date_time_new_from_unix_utc(item.mtime);
        gcab_file_set_date_time(file, when);
        g_date_time_unref(when);
        // Each file's own reference is dropped once the folder has been given it.
        const gboolean added = gcab_folder_add_file(folder, file, FALSE, nullptr, &error);
        g_object_unref(file);
        if (!added) {
            g_object_unref(folder);
            return GErrorResult(error, output);
        }
    }
    const gboolean folderAdded = gcab_cabinet_add_folder(cabinet.p, folder, &error);
    g_object_unref(folder);
    if (!folderAdded)
        return GErrorResult(error, output);
    const QString partPath
        = archivePath + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray part = QFile::encodeName(partPath);
    GObjectPtr<GFile> partFile {g_file_new_for_path(part.constData())};
    GObjectPtr<GFileOutputStream> stream {g_file_create(partFile.p, G_FILE_CREATE_NONE, nullptr, &error)};
    if (!stream.p) {
        g_error_free(error);
        output = QStringLiteral("書庫を作れません: ") + archivePath;
        return kErrorCannotWrite;
    }
    const bool written
        = gcab_cabinet_write_simple(cabinet.p, G_OUTPUT_STREAM(stream.p), nullptr, nullptr, nullptr, &error)
        && g_output_stream_close(G_OUTPUT_STREAM(stream.p), nullptr, &error);
    if (!written) {
        const int result = GErrorResult(error, output);
        // The partial cabinet is removed, and the archive name is never touched.
        QFile::remove(partPath);
        return result;
    }
    // The rename replaces an existing archive in one step.
    if (::rename(part.constData(), QFile::encodeName(archivePath).constData()) != 0) {
        QFile::remove(partPath);
        output = QStringLiteral("書庫を書けません: ") + archivePath;
        return kErrorCannotWrite;
    }
    return kOk;
}

bool IsRegularFile(const QString& path)
{
    struct stat status { };
    // lstat does not follow links, so a link is never taken as a regular file.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The files a name or mask stands for: a mask is looked up in its folder (files only). Only
// regular files are packed: a link or a special file named or matched fails the pack, with its
// path in output, so a pipe never blocks it and a link never brings in a file from elsewhere.
int ExpandName(const QString& name, const QString& baseFolder, QStringList& paths, QString& output)
{
    // A relative name is taken under the base folder. An absolute name, or any name without a
    // base, is used as given.
    const QString full = QDir::isAbsolutePath(name) || baseFolder.isEmpty() ? name : QDir(baseFolder).filePath(name);
    const QFileInfo info(full);
    const auto irregular = [&output](const QString& path) {
        output = QStringLiteral("通常のファイルではありません: ") + path;
        return kErrorFileOpen;
    };
    if (!IsMask(info.fileName())) {
        // A missing name, or a real folder, counts as not found. A dangling link falls through and
        // is reported as not a regular file.
        if ((!info.exists() && !info.isSymLink()) || (info.isDir() && !info.isSymLink())) {
            output = QStringLiteral("ファイルが見つかりません: ") + name;
            return kErrorNotExist;
        }
        if (!IsRegularFile(info.absoluteFilePath()))
            return irregular(info.absoluteFilePath());
        paths << info.absoluteFilePath();
        return kOk;
    }
    const QRegularExpression pattern = MaskPattern(info.fileName());
    const QDir dir = info.absoluteDir();
    // Hidden and system entries are listed too, so no matching file or special file is missed.
    // Matched folders are passed over; matched links and special files fail the pack.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        if (IsRegularFile(entry.absoluteFilePath()))
            paths << entry.absoluteFilePath();
        else if (!entry.isDir() || entry.isSymLink())
            return irregular(entry.absoluteFilePath());
    }
    return kOk;
}

} // namespace

int Pack(Format format, const Command& command, QString& output)
{
    std::vector<PackItem> items;
    // An existing archive must read whole, or nothing is packed.
    if (QFileInfo::exists(command.archive) && !ReadKeptEntries(format, command.archive, items, output))
        return kErrorNotArchive;

    // The base is made absolute so relativeFilePath compares it with the absolute paths from
    // ExpandName.
    const QString base = command.folder.isEmpty() ? QString() : QDir(command.folder).absolutePath();
    QStringList paths;
    for (const QString& name : command.files) {
        if (const int expanded = ExpandName(name, base, paths, output); expanded != kOk)
            return expanded;
    }
    // Kept entries alone do not make a pack.
    if (paths.isEmpty()) {
        output = QStringLiteral("書庫に入れるファイルがありません。");
        return kErrorNotExist;
    }
    const QString archiveFull = QFileInfo(command.archive).absoluteFilePath();
    for (const QString& path : paths) {
        // The archive being written is skipped when a mask matches it.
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

} // namespace rivola::arc
