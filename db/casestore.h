#pragma once

#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "recalc/casemodel.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Cases in a database folder: load, save, delete and the list of cases. Every call opens the
// tables it needs and closes them before it returns. Failures raise EngineError (the folder or a
// table cannot be used) or DataAccessError (a value does not fit its column); a call that raises
// has changed nothing.
namespace rivola {

struct StoredCase {
    CaseAttributes attributes;
    std::vector<T_RIREKI_REC> history; // in SEQNO order, SEQNO as stored
};

// One line of the case list: number, names and the number of history rows.
struct CaseListEntry {
    std::int32_t SEQ = 0;
    QString GYOSYA_NAME;
    QString NAME;
    std::int64_t rows = 0;

    friend bool operator==(const CaseListEntry&, const CaseListEntry&) = default;
};

// The two case tables of a folder, open for one operation; they close when it goes out of scope.
struct CaseTables {
    explicit CaseTables(const QString& databaseFolder);

    Database database;
    Table cases; // SinseiT13
    Table rows; // SinseiT32
};

// Case number seq, or nothing when the folder has no such case.
std::optional<StoredCase> LoadCase(const QString& databaseFolder, std::int32_t seq);

// Stores the case as number attributes.SEQ: writes its case row (adding it when absent) and
// replaces all its history rows by the given ones with SEQNO 0, 1, 2 ... in list order, in one
// transaction: afterwards the folder holds either the whole new case or the old one, also when
// the process dies in the middle. Texts longer than their column are cut; a case number or a row
// position outside the columns' range (more than 32,768 rows) is refused with nothing stored.
// storedNow, when given, receives the case as stored, read back inside the same transaction.
void SaveCase(const QString& databaseFolder, const CaseAttributes& attributes, const std::vector<T_RIREKI_REC>& history,
    StoredCase* storedNow = nullptr);

// Stores a new case under the next free number of the case table at the moment of the save (the
// highest number + 1, read inside the save's own transaction), whole or not at all, and returns
// that number; attributes.SEQ is not used.
std::int32_t SaveNewCase(const QString& databaseFolder, const CaseAttributes& attributes,
    const std::vector<T_RIREKI_REC>& history, StoredCase* storedNow = nullptr);

enum class SaveCheck {
    Saved,
    ChangedElsewhere, // the stored case is no longer the one loaded: nothing was stored
    DeletedElsewhere, // the case is gone: nothing was stored
};

// Stores case attributes.SEQ as SaveCase does, but only when its stored case row and history rows,
// read inside the save's own transaction, still equal the case as it was loaded.
SaveCheck SaveCaseIfUnchanged(const QString& databaseFolder, const CaseAttributes& attributes,
    const std::vector<T_RIREKI_REC>& history, const StoredCase& loaded, StoredCase* storedNow = nullptr);

// Deletes the case row and all history rows of case number seq, together.
void DeleteCase(const QString& databaseFolder, std::int32_t seq);

// Deletes the cases numbered seqs, each with all its history rows, in the order given. Cases go
// in batches of many per transaction; after each commit, deleted receives how many cases from the
// front of seqs are gone by then. A failure raises with exactly the cases before the failing one
// deleted (the count of the last call of deleted) and the failing one and the rest kept, as when
// each case is deleted on its own.
void DeleteCases(const QString& databaseFolder, const std::vector<std::int32_t>& seqs,
    const std::function<void(std::size_t deleted)>& deleted = {});

// Every case in ascending number, with its history row count.
std::vector<CaseListEntry> ListCases(const QString& databaseFolder);

// The number the case list gives a new case: the number of its last line + 1, or 0 for an empty
// list.
std::int32_t NextNewCaseNumber(const std::vector<CaseListEntry>& cases);

// True when the folder holds the case tables (SinseiT13 and SinseiT32). Creates nothing.
bool HoldsCaseTables(const QString& databaseFolder);

} // namespace rivola
