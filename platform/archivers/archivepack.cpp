#include "platform/archivers/archivereader.h"

#include "platform/archivers/lzhwriter.h"
#include "platform/os/sjis.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libgcab.h>

#include <sys/stat.h>

#include <vector>

namespace rivola::arc {

namespace {

bool IsMask(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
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

bool IsRegularFile(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The files a name or mask stands for: a mask is looked up in its folder (files only). Only
// regular files are packed: a link or a special file named or matched fails the pack, with its
// path in output, so a pipe never blocks it and a link never brings in a file from elsewhere.
int ExpandName(const QString& name, const QString& baseFolder, QStringList& paths, QString& output)
{
    const QString full = QDir::isAbsolutePath(name) || baseFolder.isEmpty() ? name : QDir(baseFolder).filePath(name);
    const QFileInfo info(full);
    const auto irregular = [&output](const QString& path) {
        output = QStringLiteral("通常のファイルではありません: ") + path;
        return kErrorFileOpen;
    };
    if (!IsMask(info.fileName())) {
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
    if (QFileInfo::exists(command.archive) && !ReadKeptEntries(format, command.archive, items, output))
        return kErrorNotArchive;

    const QString base = command.folder.isEmpty() ? QString() : QDir(command.folder).absolutePath();
    QStringList paths;
    for (const QString& name : command.files) {
        if (const int expanded = ExpandName(name, base, paths, output); expanded != kOk)
            return expanded;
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

} // namespace rivola::arc
