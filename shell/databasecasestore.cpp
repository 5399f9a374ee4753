#include "shell/databasecasestore.h"

namespace rivola {

// Bound to the case tables once the database layer is in place; until then the list is empty.
std::vector<CaseListLine> DatabaseCaseStore::readCases()
{
    return {};
}

void DatabaseCaseStore::deleteCase(int) { }

} // namespace rivola
