#pragma once

#include "backup/jobmessage.h"
#include "backup/restorestaging.h"
#include "db/databaseuse.h"
#include "db/restoreswitch.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace rivola {

// What a restore is asked to do.
struct RestoreRequest {
    RestoreRequest() = default;
    RestoreRequest(QString source_, QString databaseFolder_)
        : source(std::move(source_))
        , databaseFolder(std::move(databaseFolder_))
    {
    }

    // The backup folder, or the LZH / CAB archive, as the user typed it.
    QString source;
    // The database folder, with a trailing separator, or a database server's address.
    QString databaseFolder;
    // The window the archiver libraries may show their progress over (an archive restore only).
    void* ownerWindow = nullptr;
    // The size bounds of what is taken from the backup.
    StagingLimits limits;
    // Called after each step that writes; tests end the process there.
    RestoreCheckpoint checkpoint;
    // Holds the database alone for the restore and says how that went; unset, the restore holds
    // it through DatabaseAlone.
    std::function<DatabaseUse()> holdAlone;
};

enum class RestoreOutcome {
    Ready, // the checks pass (the check functions only)
    Refused, // an input check failed: nothing changed
    Declined, // the user kept the database: nothing changed
    InUse, // another process uses the database: nothing changed
    NoSpareFolder, // the safety copy's folder could not be made
    NoSafetyCopy, // the database could not be copied into the safety copy
    RestoreFailed, // copying or extracting the backup failed: the database was not touched
    Unusable, // the backup's tables are damaged or cannot be used: the database was not touched
    Done,
};

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::Ready;
    // The messages to show, in order.
    std::vector<JobMessage> messages;
    // A refusal puts the focus on the input of the backup folder.
    bool focusSource = false;
    // finish() deletes the safety copy.
    bool removeSafetyCopy = false;
};

// Restores a backup into the database folder, which it holds alone meanwhile (no other process may
// use it). The backup's table files are first built into a staging folder inside the database
// folder and checked whole there; the PC registry of the backup goes and the tables are made sure
// of. Only then is the database copied into the safety copy "TES_TEMP" beside the database folder
// and the staged tables switched in (see SwitchToRestored): a restore that fails before the
// switch leaves the database as it was, and one cut off during it is finished by the next start.
// No table may be open meanwhile.
//
// Into a database on a server the backup is staged and checked the same way, in a private
// temporary folder, and then the rows of its four tables replace the server's in one transaction:
// a restore that fails or is cut off at any point leaves the server's rows as they were, so there
// is neither a safety copy nor a switch to finish.
class RestoreJob {
public:
    explicit RestoreJob(RestoreRequest request);

    // The input checks of each kind of source.
    RestoreResult checkFolder() const;
    // The archive must read whole through its kind's library and hold the case table.
    RestoreResult checkArchive() const;

    // The checks, the question, then the restore. The safety copy is still there when they
    // return: call finish() once the result has been shown.
    RestoreResult fromFolder(const JobPrompts& prompts);
    RestoreResult fromArchive(const JobPrompts& prompts);
    // Removes the safety copy when the result says so.
    void finish(const RestoreResult& result) const;

    // The safety copy's folder, with a trailing separator; empty for a server, which needs none.
    QString spareFolder() const;

private:
    // The checks' result, then the question and the start signal: Ready when the restore may begin.
    static RestoreResult askToStart(RestoreResult checked, const JobPrompts& prompts);
    // The restore once the question is answered: the staging, the checks, the safety copy and the
    // switch.
    RestoreResult restore(bool archive, const JobMessage& failed, bool removeSafetyCopyOnFailure);
    // Holds the database alone (into alone, unless the request holds it); the result to end with
    // when another program uses it or its use cannot be told.
    std::optional<RestoreResult> holdAlone(std::optional<DatabaseAlone>& alone) const;
    // The restore into a database server.
    RestoreResult restoreIntoServer(bool archive, const JobMessage& failed);
    // Unpacks or copies the backup into the staging folder and checks its tables there; the
    // refusal, or nothing when the staged tables are fit to restore. roomOf names the volume
    // whose free room the staging needs.
    std::optional<RestoreResult> stageAndCheck(
        bool archive, const QString& roomOf, const QString& staging, const JobMessage& failed) const;
    // Tells the request's checkpoint that a step is done.
    void step() const;
    bool intoServer() const;
    // Makes the safety copy of the database; an outcome other than Ready on failure.
    RestoreResult makeSafetyCopy(bool removeOnFailure) const;

    RestoreRequest m_request;
};

// The message of a failed archive restore.
QString RestoreFailedArchiveMessage();
// Another process uses the database, or whether one does cannot be told.
QString DatabaseInUseMessage();
QString DatabaseUseUnknownMessage();
// The switch to the restored tables stopped; the next start finishes it.
QString SwitchUnfinishedMessage();

} // namespace rivola
