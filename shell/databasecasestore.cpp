#include "shell/databasecasestore.h"

#include "db/casestore.h"
#include "db/location.h"

namespace rivola {

std::vector<CaseListLine> DatabaseCaseStore::readCases()
{
    std::vector<CaseListLine> lines;
    for (const CaseListEntry& entry : ListCases(DatabaseFolder()))
        lines.push_back({entry.SEQ, entry.GYOSYA_NAME, entry.NAME, static_cast<int>(entry.rows)});
    return lines;
}

void DatabaseCaseStore::deleteCases(
    const std::vector<int>& seqs, const std::function<void(std::size_t deleted)>& deleted)
{
    DeleteCases(DatabaseFolder(), std::vector<std::int32_t>(seqs.begin(), seqs.end()), deleted);
}

} // namespace rivola
