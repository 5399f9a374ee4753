#include "tools/rivola-calc/backupcommand.h"

#include "backup/backupjob.h"
#include "backup/restorejob.h"
#include "db/databaseuse.h"
#include "db/startdatabase.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/os/settings.h"
#include "tools/rivola-calc/output.h"
#include "util/fileversion.h"
#include "util/paths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace rivola {

namespace {

// A job's message as a line of standard output or error: the dialog's line breaks become the
// terminal's.
std::string Line(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return line.toStdString();
}

void PrintMessages(const std::vector<JobMessage>& messages)
{
    for (const JobMessage& message : messages)
        PrintError(Line(message.text));
}

int PrintDone(const QString& text)
{
    return PrintResult(Line(text) + "\n");
}

// The date of the last backup, and the shared settings a restore takes over, go where the
// program itself keeps them (the key of the same version).
void UseProgramSettings()
{
    if (AppKey().isEmpty())
        SetAppKey(AppKeyFor(FileVersionText(QCoreApplication::applicationFilePath())));
}

// A server's address without its password (never shown); a folder absolute, with a trailing
// separator.
QString DatabaseFolderOf(const QString& folder)
{
    if (DatabaseLocation::isServerAddress(folder))
        return DatabaseLocation::fromText(folder).address();
    return FixSlashes(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), 1);
}

// A folder the commands cannot work on; a server's address is checked when it is reached.
bool MissingFolder(const QString& db)
{
    if (DatabaseLocation::isServerAddress(db) || QFileInfo(db).isDir())
        return false;
    PrintError(Line(db + QStringLiteral(": no such database folder")));
    return true;
}

} // namespace

bool UseDatabaseAsTheProgramDoes(const QString& databaseFolder)
{
    const QString db = DatabaseFolderOf(databaseFolder);
    // A server keeps no files of a restore to finish: its restore is one transaction.
    if (DatabaseLocation::isServerAddress(db)) {
        if (HoldDatabaseShared(db) != DatabaseUse::InUse)
            return true;
        PrintError(Line(RestoreRunningWarning()));
        return false;
    }
    // A folder without the case table is no database (the command itself says so): nothing is
    // made in it, not even the lock file.
    if (!QFileInfo::exists(db + QStringLiteral("SinseiT13.dat")) && !QFileInfo::exists(RestoreStagingFolder(db)))
        return true;
    const DatabaseUse use = HoldDatabaseShared(db);
    if (use == DatabaseUse::InUse) {
        PrintError(Line(RestoreRunningWarning()));
        return false;
    }
    if (use != DatabaseUse::Held || !QFileInfo::exists(RestoreStagingFolder(db)))
        return true;
    InterruptedRestore finished = InterruptedRestore::None;
    {
        DatabaseAlone alone(db);
        if (alone.state() == DatabaseUse::Held)
            finished = FinishInterruptedRestore(db);
    }
    if (finished != InterruptedRestore::None)
        PrintError(Line(InterruptedRestoreMessage(finished)));
    return finished != InterruptedRestore::Failed;
}

int RunBackupCommand(const QString& databaseFolder, const QString& target)
{
    const QString db = DatabaseFolderOf(databaseFolder);
    if (MissingFolder(db))
        return 1;
    const QFileInfo out(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
    const QString suffix = out.suffix().toLower();
    BackupRequest request;
    request.kind = suffix == QStringLiteral("lzh") ? BackupKind::Lzh
        : suffix == QStringLiteral("cab")          ? BackupKind::Cab
                                                   : BackupKind::Folder;
    request.directory = FixSlashes(out.absolutePath(), 1);
    request.folderName = request.kind == BackupKind::Folder ? out.fileName() : out.completeBaseName();
    request.databaseFolder = db;
    request.today = QDate::currentDate();
    UseProgramSettings();
    // Nobody is there to agree to an overwrite: an existing backup folder stays as it is.
    JobPrompts prompts;
    prompts.confirm = [&](const QString&) {
        PrintError(Line(request.directory + request.folderName
            + QStringLiteral(": the backup folder exists already; nothing was changed")));
        return false;
    };
    BackupJob job(request);
    const BackupResult result = job.run(prompts);
    switch (result.outcome) {
    case BackupOutcome::Done:
        return PrintDone(result.message.text);
    case BackupOutcome::SettingsFailed:
        // The backup is whole; only the date of the last backup could not be stored.
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception& error) {
            PrintError(error.what());
        }
        return 1;
    case BackupOutcome::Declined:
        return 1;
    default:
        PrintError(Line(result.message.text));
        return 1;
    }
}

int RunRestoreCommand(const QString& databaseFolder, const QString& source)
{
    const QString db = DatabaseFolderOf(databaseFolder);
    if (MissingFolder(db))
        return 1;
    UseProgramSettings();
    const QFileInfo from(source);
    RestoreJob job(RestoreRequest(from.isDir() ? FixSlashes(from.absoluteFilePath(), 1) : from.absoluteFilePath(), db));
    JobPrompts prompts;
    prompts.confirm = [](const QString&) { return true; };
    const RestoreResult result = from.isDir() ? job.fromFolder(prompts) : job.fromArchive(prompts);
    job.finish(result);
    if (result.outcome == RestoreOutcome::Done)
        return PrintDone(result.messages.empty() ? QString() : result.messages.front().text);
    PrintMessages(result.messages);
    return 1;
}

} // namespace rivola
