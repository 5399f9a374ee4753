/*
 * Reads and deletes stored cases for the case list by handing each call to the case-table
 * functions, always aimed at the database folder in use at the time of the call.
 */
#include "shell/databasecasestore.h"

#include "db/casestore.h"
#include "db/location.h"

namespace rivola {

std::vector<CaseListEntry> DatabaseCaseStore::readCases()
{
    return ListCases(DatabaseFolder());
}

void DatabaseCaseStore::deleteCases(
    const std::vector<int>& seqs, const std::function<void(std::size_t deleted)>& deleted)
{
    DeleteCases(DatabaseFolder(), std::vector<std::int32_t>(seqs.begin(), seqs.end()), deleted);
}

} // namespace rivola
