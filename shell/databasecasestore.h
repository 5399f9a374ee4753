#pragma once

#include "shell/trivola01f.h"

namespace rivola {

// The case list's view of the case tables in the database folder.
class DatabaseCaseStore : public CaseListStore {
public:
    std::vector<CaseListLine> readCases() override;
    void deleteCase(int seq) override;
};

} // namespace rivola
