#pragma once

#include "recalc/casemodel.h"
#include "recalc/rirekilist.h"

#include <cstddef>
#include <vector>

// Where the lender's own figures suggest that a new transaction started: the rows a clerk may
// want to mark as 取引の区切り. Only suggested; nothing is marked.
namespace rivola {

// The positions in the list (in date order, as the walk takes it) of each borrowing that follows
// a row after which the lender's balance at the contract rates is 0: the loan had been repaid in
// full before it was lent again. Warnings of the walk are not repeated here.
std::vector<std::size_t> CandidateBreaks(RirekiList& list, const CaseAttributes& conditions);

} // namespace rivola
