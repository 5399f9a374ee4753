#include "platform/archivers/archivereader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace rivola::arc {

namespace {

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

} // namespace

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

} // namespace rivola::arc
