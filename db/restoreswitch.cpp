#include "db/restoreswitch.h"

#include "db/tables.h"
#include "util/durablefiles.h"
#include "util/folderwalk.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

const QString kStagingName = QStringLiteral("TES_NEW");
const QString kRecordName = QStringLiteral("RESTORE.STEP");
const QByteArray kRecordFirstLine = "RIVOLA RESTORE SWITCH 1";
const QByteArray kRecordLastLine = "END";

QString RecordFile(const QString& databaseFolder)
{
    return RestoreStagingFolder(databaseFolder) + kRecordName;
}

QStringList TableNames()
{
    return {TableName::SinseiT13(), TableName::SinseiT32(), TableName::CSConM(), TableName::Opcfg()};
}

// The staged names of a whole record; nothing when the record is missing or was cut off.
std::optional<QStringList> ReadRecord(const QString& databaseFolder)
{
    QFile file(RecordFile(databaseFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The text ends with a line break, so the last piece is empty.
    if (lines.size() < 3 || lines.first() != kRecordFirstLine || lines[lines.size() - 2] != kRecordLastLine
        || !lines.last().isEmpty())
        return std::nullopt;
    const QStringList allowed = RestorableTableFiles();
    QStringList names;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (!allowed.contains(name))
            return std::nullopt;
        names << name;
    }
    return names;
}

bool IsFileOrLink(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RemoveIfThere(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

} // namespace

QString RestoreStagingFolder(const QString& databaseFolder)
{
    return FixSlashes(databaseFolder, 1) + kStagingName + PathSeparator();
}

QStringList RestorableTableFiles()
{
    QStringList names;
    for (const QString& table : TableNames())
        for (const char* extension : {".dat", ".idx", ".blb"})
            names << table + QLatin1String(extension);
    return names;
}

bool RecordRestoreSwitch(const QString& databaseFolder, const QStringList& stagedFiles)
{
    const QString staging = RestoreStagingFolder(databaseFolder);
    QByteArray text = kRecordFirstLine + '\n';
    for (const QString& name : stagedFiles)
        text += name.toUtf8() + '\n';
    text += kRecordLastLine + '\n';
    // Written whole under another name, then renamed: the record is either absent or complete.
    const QString partial = staging + kRecordName + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        file.remove();
        return false;
    }
    file.close();
    if (!SyncToDisk(partial)
        || std::rename(
               QFile::encodeName(partial).constData(), QFile::encodeName(RecordFile(databaseFolder)).constData())
            != 0) {
        QFile::remove(partial);
        return false;
    }
    return SyncToDisk(staging);
}

bool SwitchToRestored(const QString& databaseFolder, const RestoreCheckpoint& checkpoint)
{
    const std::optional<QStringList> staged = ReadRecord(databaseFolder);
    if (!staged)
        return false;
    const QString db = FixSlashes(databaseFolder, 1);
    const QString staging = RestoreStagingFolder(db);
    auto step = [&] {
        if (checkpoint)
            checkpoint();
    };
    // The journals of the database's own tables go first: one left beside a restored table would
    // be taken for that table's unfinished transaction and played back into it.
    for (const QString& table : TableNames())
        if (!RemoveIfThere(db + table + QStringLiteral(".dat-journal")))
            return false;
    if (!SyncToDisk(db))
        return false;
    step();
    for (const QString& name : *staged) {
        if (!IsFileOrLink(staging + name))
            continue; // moved already
        if (std::rename(QFile::encodeName(staging + name).constData(), QFile::encodeName(db + name).constData()) != 0)
            return false;
        step();
    }
    for (const QString& name : RestorableTableFiles())
        if (!staged->contains(name) && !RemoveIfThere(db + name))
            return false;
    if (!SyncToDisk(db))
        return false;
    step();
    // The record goes last but one: a staging folder without it is dropped at the next start.
    if (!RemoveIfThere(RecordFile(db)))
        return false;
    step();
    DeleteFolderTree(staging);
    return true;
}

InterruptedRestore FinishInterruptedRestore(const QString& databaseFolder)
{
    const QString staging = RestoreStagingFolder(databaseFolder);
    if (!QFileInfo(staging).isDir() || QFileInfo(QDir::cleanPath(staging)).isSymLink())
        return InterruptedRestore::None;
    if (ReadRecord(databaseFolder))
        return SwitchToRestored(databaseFolder) ? InterruptedRestore::Finished : InterruptedRestore::Failed;
    // No whole record: the database folder was never touched. A staging folder that still held
    // restored tables was a restore cut off; an empty one was a finished restore's last step.
    const bool heldTables = !QDir(staging).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    DeleteFolderTree(staging);
    return heldTables ? InterruptedRestore::Undone : InterruptedRestore::None;
}

bool RestoreSwitchPending(const QString& databaseFolder)
{
    return ReadRecord(databaseFolder).has_value();
}

} // namespace rivola
