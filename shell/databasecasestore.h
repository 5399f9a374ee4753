#pragma once

#include "shell/caselistwindow.h"

namespace rivola {

// The case list's view of the case tables in the database folder.
class DatabaseCaseStore : public CaseListStore {
public:
    std::vector<CaseListEntry> readCases() override;
    void deleteCases(const std::vector<int>& seqs, const std::function<void(std::size_t deleted)>& deleted) override;
};

} // namespace rivola
