#include "backup/backupjob.h"

#include "backup/archiverdll.h"
#include "backup/archives.h"
#include "backup/diskfree.h"
#include "db/databasecopy.h"
#include "db/restoreswitch.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/tablesnapshot.h"
#include "platform/os/settings.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

namespace rivola {

namespace {

const QString kSection = QStringLiteral("BACKUP");
const QString kSpareName = QStringLiteral("TES_TEMP");
const QString kDiskFullText = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。");
const QString kNoFolderText = QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。\r\nバックアップ先がネットワーク上のパソ"
                                             "コンの場合\r\n【アクセス権】を適正にして下さい。");
// Room kept free on the backup volume beyond the database's own size.
constexpr qint64 kSpareRoom = 2000000;

bool SamePath(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

BackupResult Ended(BackupOutcome outcome, AskKind kind, const QString& text, BackupField focus = BackupField::None)
{
    BackupResult result;
    result.outcome = outcome;
    result.message = {kind, text, AskButtons::Ok};
    result.focus = focus;
    return result;
}

BackupResult Refused(const QString& text, BackupField focus)
{
    return Ended(BackupOutcome::Refused, AskKind::Warning, text, focus);
}

// A link or a special file in the database folder is never read into a backup: a pipe would make
// the copy wait for ever, a link would copy a file from elsewhere into the backup.
QString IrregularFileText(const QString& path)
{
    return QStringLiteral("通常のファイルではないため、バックアップできません: ") + path;
}

// The files an archive backup packs.
bool IsPackedFile(const QString& name)
{
    for (const char* extension : {".dat", ".idx", ".blb"}) {
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString UnfinishedRestoreMessage()
{
    return QStringLiteral("前回のﾊﾞｯｸｱｯﾌﾟの復元が終わっていないため、ﾊﾞｯｸｱｯﾌﾟできません。\r\n"
                          "プログラムを再起動して、復元を完了して下さい。");
}

FileCopier BackupJob::snapshotCopier(const TableSnapshot& snapshot, int& error, bool (*wanted)(const QString&)) const
{
    return [this, &snapshot, &error, wanted](const QString& sourcePath, const QString& targetPath) {
        const QString name = QFileInfo(sourcePath).fileName();
        if (wanted && !wanted(name))
            return true;
        if (snapshot.holds(name)) {
            error = snapshot.copyTo(name, targetPath);
        } else {
            // A file SQLite cannot open (nobody can write it either), or no table file.
            error = CopyRegularFile(sourcePath, targetPath) ? 0 : errno;
        }
        if (error == 0 && m_request.fileCopied)
            m_request.fileCopied(name);
        return error == 0;
    };
}

BackupJob::BackupJob(BackupRequest request)
    : m_request(std::move(request))
{
}

QString BackupJob::targetFolder() const
{
    return FixSlashes(FixSlashes(m_request.directory, 1) + m_request.folderName, 1);
}

QString BackupJob::spareFolder() const
{
    return FixSlashes(m_request.directory, 1) + kSpareName + PathSeparator();
}

BackupResult BackupJob::check() const
{
    const QString& d = m_request.directory;
    if (d.isEmpty())
        return Refused(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘを入力して下さい。"), BackupField::Directory);
    if (m_request.folderName.isEmpty())
        return Refused(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名を入力して下さい。"), BackupField::FolderName);
    const QString target = targetFolder();
    if (SamePath(target, m_request.databaseFolder))
        return Refused(QStringLiteral("既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、指定したﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ\r\n及びﾌｫﾙﾀﾞ名が重複します"
                                      "。\r\n何れかを変更して下さい。"),
            BackupField::FolderName);
    if (SamePath(target, spareFolder()))
        return Refused(QStringLiteral("引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞにﾊﾞｯｸｱｯﾌﾟすることはできません。"), BackupField::Directory);
    if (!QFileInfo(FixSlashes(d, 1)).isDir())
        return Refused(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘが存在しません。"), BackupField::Directory);
    // A server has no folder to look into or to measure: its tables' size is known once they are
    // written out, and a backup directory that fills up then gives the same message.
    if (fromServer()) {
        const qint64 free = m_request.diskFreeBytes ? m_request.diskFreeBytes(d) : DiskFreeBytes(d);
        if (free < kSpareRoom)
            return Refused(kDiskFullText, BackupField::None);
        return {};
    }
    if (const QString irregular = FirstIrregularFile(m_request.databaseFolder); !irregular.isEmpty())
        return Refused(IrregularFileText(m_request.databaseFolder + irregular), BackupField::None);
    const qint64 free = m_request.diskFreeBytes ? m_request.diskFreeBytes(d) : DiskFreeBytes(d);
    if (free < FolderFilesSize(m_request.databaseFolder) + kSpareRoom)
        return Refused(kDiskFullText, BackupField::None);
    return {};
}

BackupResult BackupJob::run(const JobPrompts& prompts)
{
    if (BackupResult checked = check(); checked.outcome != BackupOutcome::Ready)
        return checked;
    const QString target = targetFolder();
    if (QFileInfo::exists(target)) {
        const QString question = m_request.folderName + QStringLiteral(" ﾌｫﾙﾀﾞ は既に存在します。")
            + QStringLiteral("\r\n") + QStringLiteral("上書きしますか？");
        if (!prompts.confirm || !prompts.confirm(question)) {
            BackupResult declined;
            declined.outcome = BackupOutcome::Declined;
            return declined;
        }
        const QString spare = spareFolder();
        // The safety copy of a restore whose switch is not finished may be the only copy of the
        // cases it replaced: it is never deleted to make room for an old backup.
        if (!fromServer() && SamePath(spare, ParentFolder(m_request.databaseFolder) + kSpareName + PathSeparator())
            && RestoreSwitchPending(m_request.databaseFolder))
            return Ended(BackupOutcome::Refused, AskKind::Warning, UnfinishedRestoreMessage());
        if (QFileInfo::exists(spare))
            DeleteFolderTree(spare);
        QDir().rename(QDir::cleanPath(target), QDir::cleanPath(spare));
    }
    if (prompts.started)
        prompts.started();
    return makeBackup();
}

int BackupJob::packArchive(const QString& copies) const
{
    TArchiveFile archive;
    archive.setFileName(targetFolder() + m_request.folderName
        + (m_request.kind == BackupKind::Cab ? QStringLiteral(".CAB") : QStringLiteral(".LZH")));
    archive.setOutputSize(8192);
    archive.Options().set(Sw::c, 0);
    archive.Options().set(Sw::m, 0);
    archive.Options().set(Sw::n, 1);
    archive.Options().set(Sw::jso, 1);
    return archive.PackFiles(m_request.ownerWindow, nullptr,
        {copies + QStringLiteral("*.dat"), copies + QStringLiteral("*.idx"), copies + QStringLiteral("*.blb")},
        QString());
}

bool BackupJob::fromServer() const
{
    return DatabaseLocation::isServerAddress(m_request.databaseFolder);
}

BackupResult BackupJob::makeBackup()
{
    if (fromServer())
        return makeServerBackup();
    const QString target = targetFolder();
    const QString& db = m_request.databaseFolder;
    // The folder must be made here: one still lying there (it could not be moved aside) is not
    // written into.
    if (!QDir().mkdir(QDir::cleanPath(target)))
        return Ended(BackupOutcome::Failed, AskKind::Warning, kNoFolderText);
    // A link or a special file put into the folder after the checks stops the copy; the backup
    // folder made for it goes again, so no half backup is left that looks whole.
    const auto failedAt = [&](int systemError) {
        if (const QString irregular = FirstIrregularFile(db); !irregular.isEmpty()) {
            DeleteFolderTree(target);
            return Ended(BackupOutcome::Failed, AskKind::Warning, IrregularFileText(db + irregular));
        }
        if (systemError == ENOSPC || systemError == EDQUOT)
            return Ended(BackupOutcome::Failed, AskKind::Warning, kDiskFullText);
        return Ended(BackupOutcome::Failed, AskKind::Warning, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに失敗しました。"));
    };
    try {
        if (m_request.kind == BackupKind::Folder) {
            // Every file is copied while no other PC can commit a save: the copies are of one
            // moment.
            const TableSnapshot snapshot(db, Database::DefaultBusyTimeoutMs);
            int copyError = 0;
            if (!CopyFolderFiles(db, target, snapshotCopier(snapshot, copyError, nullptr)))
                return failedAt(copyError);
        } else {
            // The archive is packed from copies of one moment, under their own names, in a
            // private temporary folder that goes when the archive is made; the backup folder
            // only ever receives the archive.
            QTemporaryDir staging;
            if (!staging.isValid())
                return failedAt(0);
            const QString copies = FixSlashes(staging.path(), 1);
            {
                const TableSnapshot snapshot(db, Database::DefaultBusyTimeoutMs);
                int copyError = 0;
                // The private folder lies on another volume than the backup: its full disk is
                // no full backup directory.
                if (!CopyFolderFiles(db, copies, snapshotCopier(snapshot, copyError, &IsPackedFile)))
                    return failedAt(0);
            }
            const int result = packArchive(copies);
            if (result == arc::kErrorDiskSpace)
                return failedAt(ENOSPC);
            if (result != 0)
                return failedAt(0);
        }
    } catch (const EngineError&) {
        // A table another PC kept locked beyond the busy timeout.
        return failedAt(0);
    } catch (const std::exception& error) {
        return Ended(BackupOutcome::Failed, AskKind::Error, QString::fromUtf8(error.what()));
    }

    return recordBackup();
}

BackupResult BackupJob::makeServerBackup()
{
    const QString target = targetFolder();
    if (!QDir().mkdir(QDir::cleanPath(target)))
        return Ended(BackupOutcome::Failed, AskKind::Warning, kNoFolderText);
    const QString failedText = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに失敗しました。");
    // The tables as a folder holds them, all read in one read transaction: a case row never comes
    // from another save than its history rows.
    // The private folder of an archive's copies lies on another volume than the backup: its full
    // disk is no full backup directory.
    const auto writeTables = [&](const QString& folder) -> std::optional<BackupResult> {
        try {
            if (CopyDatabase(m_request.databaseFolder, folder, false).outcome != DatabaseCopyOutcome::Copied)
                return Ended(BackupOutcome::Failed, AskKind::Warning, failedText);
        } catch (const EngineError& error) {
            if (error.code == EngineCode::DiskFull)
                return Ended(BackupOutcome::Failed, AskKind::Warning, folder == target ? kDiskFullText : failedText);
            // The server's own message names it: not reached, refused, or a table in use too long.
            return Ended(BackupOutcome::Failed, AskKind::Warning, error.message + QStringLiteral("\r\n") + failedText);
        } catch (const DataAccessError& error) {
            return Ended(BackupOutcome::Failed, AskKind::Warning, error.message + QStringLiteral("\r\n") + failedText);
        }
        return std::nullopt;
    };
    try {
        if (m_request.kind == BackupKind::Folder) {
            if (auto failed = writeTables(target))
                return *failed;
        } else {
            QTemporaryDir staging;
            if (!staging.isValid())
                return Ended(BackupOutcome::Failed, AskKind::Warning, failedText);
            const QString copies = FixSlashes(staging.path(), 1);
            if (auto failed = writeTables(copies))
                return *failed;
            const int result = packArchive(copies);
            if (result == arc::kErrorDiskSpace)
                return Ended(BackupOutcome::Failed, AskKind::Warning, kDiskFullText);
            if (result != 0)
                return Ended(BackupOutcome::Failed, AskKind::Warning, failedText);
        }
    } catch (const std::exception& error) {
        return Ended(BackupOutcome::Failed, AskKind::Error, QString::fromUtf8(error.what()));
    }
    return recordBackup();
}

BackupResult BackupJob::recordBackup() const
{
    BackupResult result;
    try {
        Settings settings(AppKey());
        settings.writeText(kSection, QStringLiteral("DATE"), m_request.today.toString(QStringLiteral("yyyyMMdd")));
        result.dateRecorded = true;
        settings.writeText(kSection, QStringLiteral("BackDir"), m_request.directory);
        settings.writeText(kSection, QStringLiteral("BackFld"), m_request.folderName);
    } catch (const std::exception&) {
        result.outcome = BackupOutcome::SettingsFailed;
        result.error = std::current_exception();
        return result;
    }
    result.outcome = BackupOutcome::Done;
    result.message = {AskKind::Information, QStringLiteral("保存が完了しました。"), AskButtons::Yes};
    return result;
}

} // namespace rivola
