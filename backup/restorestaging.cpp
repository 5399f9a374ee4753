/*
 * Stages a backup's table files into a staging folder and checks them there before a restore.
 * StageBackupFolder and StageArchive first vet every restorable table by kind of file, by size
 * against limits.maxTableBytes and by total room on the database folder's volume, and they refuse
 * before copying anything. They then copy or extract the files and record the names in
 * StagingResult::staged, in RestorableTableFiles order. A refusal carries its message in text,
 * while a failed copy or archiver run sets extractionFailed instead. CheckStagedTables then takes
 * that staged list and checks each known table file whole.
 */
#include "backup/restorestaging.h"

#include "backup/archives.h"
#include "backup/diskfree.h"
#include "db/restoreswitch.h"
#include "db/tables.h"
#include "platform/dbengine/tablecheck.h"
#include "platform/os/sjis.h"
#include "util/durablefiles.h"
#include "util/folderwalk.h"
#include "util/paths.h"

#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace rivola {

namespace {

// A fixed margin in bytes that every room check adds on top of the staged tables and the current
// database folder.
constexpr qint64 kSpareRoom = 2000000;

QString NotPlainFile(const QString& name)
{
    return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの %1 は通常のファイルではないため、復元できません。").arg(name);
}

QString TooLarge(const QString& name)
{
    return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの %1 が大きすぎるため、復元できません。").arg(name);
}

QString NoRoom()
{
    return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞのディスク容量が足りないため、復元できません。");
}

// A refusal: text set and extractionFailed left false, so ok() is false and the text is shown.
StagingResult Refused(const QString& text)
{
    StagingResult result;
    result.text = text;
    return result;
}

// An archiver or copy failure: text stays empty, so the caller shows the archiver's own message
// instead.
StagingResult ExtractionFailed()
{
    StagingResult result;
    result.extractionFailed = true;
    return result;
}

// Room for the restored tables and the safety copy of the database beside it.
bool RoomFor(qint64 bytes, const QString& databaseFolder, const StagingLimits& limits)
{
    // When limits.diskFreeBytes is set, it replaces the real free-space query.
    const qint64 free = limits.diskFreeBytes ? limits.diskFreeBytes(databaseFolder) : DiskFreeBytes(databaseFolder);
    // Example: 300,000,000 bytes of tables and a 200,000,000-byte folder need 502,000,000 free
    // bytes; one byte less is refused.
    return bytes + FolderFilesSize(databaseFolder) + kSpareRoom <= free;
}

// The name of a stored path's last component (either separator, whatever the archive used).
QString EntryFileName(const QString& stored)
{
    // Walks back from the end to just past the last '/' or '\\'. "DATA\\X.dat" gives "X.dat", and
    // a path ending in a separator gives an empty name.
    qsizetype cut = stored.size();
    while (cut > 0 && stored[cut - 1] != QLatin1Char('/') && stored[cut - 1] != QLatin1Char('\\'))
        --cut;
    return stored.mid(cut);
}

struct ArchiveEntry {
    QString name;
    qint64 size = 0;
};

// Every entry of the archive through its kind's library; false when it cannot be listed.
bool ListArchive(const QString& path, std::vector<ArchiveEntry>& entries)
{
    try {
        // The file name's extension is tried first, then the content; any kind other than LZH or
        // CAB cannot be listed.
        TArchiverType type = ArchiverTypeFromName(path);
        if (type != TArchiverType::atLha && type != TArchiverType::atCab)
            type = ArchiverTypeFromContent(path);
        if (type != TArchiverType::atLha && type != TArchiverType::atCab)
            return false;
        TArchiverDll& dll = type == TArchiverType::atLha ? LhaDll() : CabDll();
        void* handle = dll.OpenArchive(nullptr, path, 0);
        if (!handle)
            return false;
        IndividualInfo info {};
        // FindFirst and FindNext return 0 while an entry was found. Each name is converted from
        // Shift-JIS bytes and cut to its last component, so folders inside the archive are
        // ignored.
        for (int r = dll.FindFirst(handle, QStringLiteral("*"), &info); r == 0; r = dll.FindNext(handle, &info))
            entries.push_back({EntryFileName(FromSjis(QByteArray(info.szFileName))), qint64(info.dwOriginalSize)});
        dll.CloseArchive(handle);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString DescribeFault(const QString& name, TableFileFault fault)
{
    switch (fault) {
    // None falls through to the empty string, which the caller reads as "no fault".
    case TableFileFault::None:
        break;
    case TableFileFault::NotATable:
        return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの %1 はﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙではないため、復元できません。").arg(name);
    case TableFileFault::Damaged:
        return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの %1 が壊れているため、復元できません。").arg(name);
    case TableFileFault::WrongLayout:
        return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの %1 は引直計算のﾃｰﾌﾞﾙではないため、復元できません。").arg(name);
    }
    return {};
}

} // namespace

StagingResult StageBackupFolder(
    const QString& backupFolder, const QString& databaseFolder, const QString& staging, const StagingLimits& limits)
{
    const QString source = FixSlashes(backupFolder, 1);
    StagingResult result;
    qint64 total = 0;
    for (const QString& name : RestorableTableFiles()) {
        struct stat info { };
        // lstat does not follow links, so a symbolic link is seen as a non-regular file and
        // refused, never read. A missing table is simply skipped.
        if (::lstat(QFile::encodeName(source + name).constData(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode))
            return Refused(NotPlainFile(name));
        if (info.st_size > limits.maxTableBytes)
            return Refused(TooLarge(name));
        total += info.st_size;
    }
    // All sizes are summed before any copying, so a backup that does not fit is refused with
    // nothing written.
    if (!RoomFor(total, databaseFolder, limits))
        return Refused(NoRoom());
    for (const QString& name : RestorableTableFiles()) {
        // isSymLink keeps a dangling link in play, so CopyPlainFile refuses it rather than the
        // table being skipped silently.
        if (!QFileInfo(source + name).exists() && !QFileInfo(source + name).isSymLink())
            continue;
        // CopyPlainFile checks the kind and size again while copying, so a file replaced after the
        // first pass is still refused. Copies made before a failure stay in the staging folder.
        switch (CopyPlainFile(source + name, staging + name, limits.maxTableBytes)) {
        case FileCopy::Copied:
            result.staged << name;
            break;
        case FileCopy::NotRegular:
            return Refused(NotPlainFile(name));
        case FileCopy::TooLarge:
            return Refused(TooLarge(name));
        case FileCopy::ReadFailed:
        case FileCopy::WriteFailed:
            return ExtractionFailed();
        }
    }
    return result;
}

StagingResult StageArchive(const QString& archive, const QString& databaseFolder, const QString& staging,
    const StagingLimits& limits, void* ownerWindow)
{
    std::vector<ArchiveEntry> entries;
    if (!ListArchive(archive, entries))
        return ExtractionFailed();
    const QStringList restorable = RestorableTableFiles();
    QHash<QString, qint64> wanted;
    qint64 total = 0;
    for (const ArchiveEntry& entry : entries) {
        // Matching is by last component only, so "A/X.dat" and "B/X.dat" both count as X.dat and
        // trip the duplicate check.
        if (!restorable.contains(entry.name))
            continue;
        // Two entries of one name would land on one file: which of them counts is anybody's guess.
        if (wanted.contains(entry.name))
            return Refused(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに %1 が複数あるため、復元できません。").arg(entry.name));
        // This checks the size the entry declares; the check after extraction holds each file to
        // exactly that size.
        if (entry.size > limits.maxTableBytes)
            return Refused(TooLarge(entry.name));
        wanted.insert(entry.name, entry.size);
        total += entry.size;
    }
    if (!RoomFor(total, databaseFolder, limits))
        return Refused(NoRoom());

    StagingResult result;
    // Only the wanted names are passed to ExtractFiles, and they are kept in RestorableTableFiles
    // order.
    for (const QString& name : restorable)
        if (wanted.contains(name))
            result.staged << name;
    int extracted = -1;
    try {
        TArchiveFile archiveFile;
        archiveFile.setFileName(archive);
        archiveFile.Options().set(Sw::jso, 1);
        archiveFile.Options().set(Sw::jse, 0);
        archiveFile.Options().set(Sw::x, 0);
        archiveFile.Options().set(Sw::n, 1);
        archiveFile.Options().set(Sw::c, 1);
        archiveFile.Options().set(Sw::m, 1);
        archiveFile.setOutputSize(8192);
        extracted = archiveFile.ExtractFiles(ownerWindow, nullptr, result.staged, staging);
    } catch (const std::exception&) {
        extracted = -1;
    }
    // Any non-zero result or a thrown exception counts as failure; -1 marks the exception case.
    if (extracted != 0)
        return ExtractionFailed();
    // Every listed table must have come out whole, as a plain file of the size its entry gave.
    for (const QString& name : result.staged) {
        struct stat info { };
        // Example: an entry that declared 4,096 bytes but came out as 4,000 fails here. Since
        // declared sizes were bounded, a whole file is also within maxTableBytes.
        if (::lstat(QFile::encodeName(staging + name).constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_size != wanted.value(name))
            return ExtractionFailed();
        // Each file is flushed to disk before the staging is reported ready.
        if (!SyncToDisk(staging + name))
            return ExtractionFailed();
    }
    return result;
}

QString CheckStagedTables(const QString& staging, const QStringList& staged)
{
    const struct {
        QString name;
        TableDef definition;
        bool required;
    } tables[] = {
        {TableName::SinseiT13(), SinseiT13Def(), true},
        {TableName::SinseiT32(), SinseiT32Def(), true},
        {TableName::Opcfg(), OpcfgDef(), false},
    };
    // The tables are checked in this order and the first fault is returned. A missing required
    // table is reported before any damage in a later one, and a missing optional table is skipped.
    for (const auto& table : tables) {
        const QString file = table.name + QStringLiteral(".dat");
        if (!staged.contains(file)) {
            if (table.required)
                return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに %1 がないため、復元できません。").arg(file);
            continue;
        }
        // Only these three .dat files are examined here; other staged names are not checked.
        if (const TableFileFault fault = CheckTableFileWhole(staging + file, table.definition);
            fault != TableFileFault::None)
            return DescribeFault(file, fault);
    }
    return {};
}

} // namespace rivola
