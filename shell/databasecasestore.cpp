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

void DatabaseCaseStore::deleteCase(int seq)
{
    DeleteCase(DatabaseFolder(), seq);
}

} // namespace rivola
