/*
 * Extracts the plain files of an LZH or CAB archive, flat, into one destination folder, reading
 * the archive twice. The first pass checks every header and sums the declared sizes of the wanted
 * entries against the volume's free space. Nothing is written unless that pass reaches the
 * archive's end. The second pass reopens the archive and writes each wanted file through QSaveFile
 * under a temporary name, committing it with the entry's modification time. Entries are chosen by
 * the masks of the command's file list, matched against each entry's last name component.
 */
#include "platform/archivers/archivereader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <sys/statvfs.h>

namespace rivola::arc {

namespace {

bool WantedBy(const QStringList& masks, const QString& name)
{
    // An empty list of masks takes every entry.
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
    // Folders pass without a name check and are skipped by Extract, since files land flat in one
    // folder.
    if (archive_entry_filetype(entry) == AE_IFDIR)
        return true;
    name = SafeEntryName(stored);
    // Hard links, symbolic links and special files fail the whole extraction rather than being
    // skipped.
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

qint64 FreeBytesOf(const QString& folder)
{
    struct statvfs volume { };
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return 0;
    // This is the space left to an unprivileged user. On a failed statvfs it is 0, so any entry
    // with declared bytes is then refused for lack of space.
    return static_cast<qint64>(volume.f_bavail) * static_cast<qint64>(volume.f_frsize);
}

// The size an entry's header declares, or -1 when it declares none.
qint64 DeclaredSize(archive_entry* entry)
{
    // Extract refuses an entry that returns -1 here.
    return archive_entry_size_is_set(entry) ? static_cast<qint64>(archive_entry_size(entry)) : -1;
}

} // namespace

int Extract(Format format, const Command& command, QString& output)
{
    // The default limits are 1 GiB per entry and the volume's own free space.
    return Extract(format, command, output, ExtractLimits {});
}

int Extract(Format format, const Command& command, QString& output, const ExtractLimits& limits)
{
    // Without a folder in the command, files go to the process's current directory.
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
        qint64 total = 0;
        // ARCHIVE_WARN continues the walk. Any other status ends it and is judged after the loop.
        while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
            QString name;
            // This runs before the mask test, so one unsafe entry fails even an extraction that
            // would not have taken it.
            if (!CheckEntry(entry, name, output))
                return kErrorFileStyle;
            if (archive_entry_filetype(entry) == AE_IFDIR || !WantedBy(command.files, name))
                continue;
            const qint64 declared = DeclaredSize(entry);
            // With the default limit, a header declaring 2 GiB is refused here, as is a header
            // declaring no size at all.
            if (declared < 0 || declared > limits.maxEntryBytes) {
                output = QStringLiteral("展開できる大きさを超える項目があります: ") + EntryName(entry);
                return kErrorFileStyle;
            }
            total += declared;
        }
        const qint64 free = limits.freeBytes ? limits.freeBytes(destination) : FreeBytesOf(destination);
        // The space test applies only when the walk reached the end; a damaged archive is reported
        // as damaged, not as short of space.
        if (status == ARCHIVE_EOF && total > free) {
            output = QStringLiteral("展開先のディスク容量が足りません: ") + destination;
            return kErrorDiskSpace;
        }
        if (status != ARCHIVE_EOF) {
            output
                = QStringLiteral("書庫が壊れています: ") + QString::fromLocal8Bit(archive_error_string(reader->get()));
            return kErrorNotArchive;
        }
    }
    // The archive is read again from the start, since the first pass has consumed it forward.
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
        // A link at the target name is removed, so the rename of the temporary file replaces it. A
        // real folder there stops the extraction.
        if ((existing.isSymLink() && !QFile::remove(target)) || (!existing.isSymLink() && existing.isDir())) {
            output = QStringLiteral("ファイルを作れません: ") + target;
            return kErrorCannotWrite;
        }
        QSaveFile out(target);
        // If no temporary file can be made, open fails instead of writing straight into the
        // target.
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly)) {
            output = QStringLiteral("ファイルを作れません: ") + target;
            return kErrorCannotWrite;
        }
        // Never more than the header declared (and checked above): a file that does not go
        // into the folder is never started. The temporary file goes with out.
        const qint64 declared = std::min(DeclaredSize(entry), limits.maxEntryBytes);
        qint64 written = 0;
        char buffer[64 * 1024];
        la_ssize_t got;
        while ((got = archive_read_data(reader->get(), buffer, sizeof buffer)) > 0) {
            written += got;
            // The excess is caught before the buffer is written, and returning drops out, which
            // discards the temporary file.
            if (written > declared) {
                output = QStringLiteral("展開できる大きさを超える項目があります: ") + name;
                return kErrorFileStyle;
            }
            if (out.write(buffer, got) != got) {
                if (out.error() == QFileDevice::ResourceError) {
                    output = QStringLiteral("展開先のディスク容量が足りません: ") + target;
                    return kErrorDiskSpace;
                }
                output = QStringLiteral("ファイルを書けません: ") + target;
                return kErrorCannotWrite;
            }
        }
        // A negative read means the entry's data is damaged. It is reported as a CRC error, and
        // files committed earlier stay in place.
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
    // count holds only the files written, not folders or unmatched entries.
    output = QString::number(count) + QStringLiteral(" 個のファイルを展開しました。");
    return kOk;
}

} // namespace rivola::arc
