#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Builds the staging folder of a restore: the table files of a backup, taken one by one, bounded
// in size, and checked whole before anything of the live database is touched.
namespace rivola {

// The largest table file a restore takes; no table of a real database comes near it.
constexpr qint64 kMaxRestoredTableBytes = qint64(512) * 1024 * 1024;

struct StagingLimits {
    qint64 maxTableBytes = kMaxRestoredTableBytes;
    // Free bytes of the database folder's volume; unset means DiskFreeBytes.
    std::function<qint64(const QString& folder)> diskFreeBytes;
};

// Why a backup was not staged. Text empty: staged. A text names what is wrong with the backup;
// extractionFailed says the archiver itself failed (its own message is then shown).
struct StagingResult {
    QString text;
    bool extractionFailed = false;
    // The table files now in the staging folder.
    QStringList staged;

    bool ok() const { return text.isEmpty() && !extractionFailed; }
};

// Copies the table files of a backup folder into the empty staging folder. Links and special files
// are refused, never read.
StagingResult StageBackupFolder(
    const QString& backupFolder, const QString& databaseFolder, const QString& staging, const StagingLimits& limits);

// Lists the archive's entries (a table file named twice is refused, whatever folder each lies in),
// checks their sizes, then extracts only the table files into the empty staging folder.
StagingResult StageArchive(const QString& archive, const QString& databaseFolder, const QString& staging,
    const StagingLimits& limits, void* ownerWindow);

// The staged tables must hold the case and history tables, and every staged table must be whole
// and of the expected layout (the PC registry is not looked at: a restore drops it). Empty when they are; else the
// message naming the fault.
QString CheckStagedTables(const QString& staging, const QStringList& staged);

} // namespace rivola
