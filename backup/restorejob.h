#pragma once

#include "backup/jobmessage.h"

#include <QString>

#include <vector>

namespace rivola {

// What a restore is asked to do.
struct RestoreRequest {
    // The backup folder, or the LZH / CAB archive, as the user typed it.
    QString source;
    // The database folder, with a trailing separator.
    QString databaseFolder;
    // The window the archiver libraries may show their progress over (an archive restore only).
    void* ownerWindow = nullptr;
};

enum class RestoreOutcome {
    Ready, // the checks pass (the check functions only)
    Refused, // an input check failed: nothing changed
    Declined, // the user kept the database: nothing changed
    NoSpareFolder, // the safety copy's folder could not be made
    NoSafetyCopy, // the database could not be copied into the safety copy
    RestoreFailed, // copying or extracting the backup failed: the safety copy was put back
    Unusable, // the restored database could not be opened: the safety copy was put back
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

// Restores a backup into the database folder. The database is first copied into the safety copy
// "TES_TEMP" beside the database folder; a restore that fails, or leaves a database this program
// cannot open, puts the safety copy back. After a restore the PC registry of the backup goes and
// the tables are made sure of. No table may be open meanwhile.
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

    // Empties the database folder and copies the safety copy into it; false when a file could not
    // be copied.
    bool putSafetyCopyBack() const;
    // The safety copy's folder, with a trailing separator.
    QString spareFolder() const;

private:
    // The checks' result, then the question and the start signal: Ready when the restore may begin.
    static RestoreResult askToStart(RestoreResult checked, const JobPrompts& prompts);
    // Makes the safety copy and empties the database folder; an outcome other than Ready on failure.
    RestoreResult makeSafetyCopy(bool removeOnFailure) const;

    RestoreRequest m_request;
};

// The message of a failed archive restore.
QString RestoreFailedArchiveMessage();

} // namespace rivola
