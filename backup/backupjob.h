#pragma once

#include "backup/jobmessage.h"
#include "util/folderwalk.h"

#include <QDate>
#include <QString>

#include <exception>
#include <functional>

namespace rivola {

class TableSnapshot;

// How the database folder is backed up: plain copies, or one archive of that kind.
enum class BackupKind { Folder, Lzh, Cab };

// What a backup is asked to do.
struct BackupRequest {
    // The backup directory and the backup folder's name, as the user typed them.
    QString directory;
    QString folderName;
    BackupKind kind = BackupKind::Folder;
    // The database folder, with a trailing separator, or a database server's address: its four
    // tables are written out as the table files a folder holds, so a backup is of the same kind
    // whichever store made it.
    QString databaseFolder;
    // The day recorded as the last backup.
    QDate today;
    // Free bytes of the volume of a folder; unset means DiskFreeBytes.
    std::function<qint64(const QString& folder)> diskFreeBytes;
    // The window the archiver libraries may show their progress over (an archive backup only).
    void* ownerWindow = nullptr;
    // Told the name of each file once it is copied out of the database folder, while the copies
    // are held to one moment (tests write meanwhile). A server's tables are read in one read
    // transaction and not told one by one.
    std::function<void(const QString& fileName)> fileCopied;
};

enum class BackupOutcome {
    Ready, // the checks pass (check() only)
    Refused, // an input check failed: nothing changed
    Declined, // the existing backup folder is not to be overwritten: nothing changed
    Failed, // the backup folder or its files could not be made
    SettingsFailed, // the backup is made but the settings could not all be stored
    Done,
};

// The input a refusal puts the focus on.
enum class BackupField { None, Directory, FolderName };

struct BackupResult {
    BackupOutcome outcome = BackupOutcome::Ready;
    // The message to show (none for Ready, Declined and SettingsFailed).
    JobMessage message;
    BackupField focus = BackupField::None;
    // The backup date (BACKUP/DATE) was stored.
    bool dateRecorded = false;
    // The settings error of SettingsFailed.
    std::exception_ptr error;
};

// Backs the database folder up into directory/folderName: the files copied, or packed into
// "<folderName>.LZH" / "<folderName>.CAB" inside that folder. An existing backup folder of the
// name is moved to "TES_TEMP" of the directory once the user agrees. On success the date, the
// directory and the folder name are stored in section BACKUP of AppKey.
class BackupJob {
public:
    explicit BackupJob(BackupRequest request);

    // The input checks, in the order the user is told of them.
    BackupResult check() const;
    // The checks, the overwrite question, then the backup.
    BackupResult run(const JobPrompts& prompts);

    // The backup folder and the temporary folder, each with a trailing separator.
    QString targetFolder() const;
    QString spareFolder() const;

private:
    BackupResult makeBackup();
    // The backup of a database on a server: its tables written out from one read transaction.
    BackupResult makeServerBackup();
    bool fromServer() const;
    // Packs the table files of the folder copies (a trailing separator) into the backup folder's
    // archive; the archiver's result.
    int packArchive(const QString& copies) const;
    // Stores the date, the directory and the folder name of the backup just made.
    BackupResult recordBackup() const;
    // Copies a file of the database folder: a table file held by the snapshot through it, any
    // other file as it is; files wanted() refuses are passed over. error receives the errno value
    // of a failed copy.
    FileCopier snapshotCopier(const TableSnapshot& snapshot, int& error, bool (*wanted)(const QString&)) const;

    BackupRequest m_request;
};

// A backup would have to delete the safety copy of a restore that the next start still finishes.
QString UnfinishedRestoreMessage();

} // namespace rivola
