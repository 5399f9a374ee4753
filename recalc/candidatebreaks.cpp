#include "recalc/candidatebreaks.h"

#include "recalc/calculatehistory.h"

namespace rivola {

std::vector<std::size_t> CandidateBreaks(RirekiList& list, const CaseAttributes& conditions)
{
    std::vector<std::size_t> breaks;
    std::size_t position = 0;
    bool paidOff = false;
    WalkHistory(ResultKind::Lender, list, conditions, {}, [&](const WalkLine& line) {
        if (paidOff && line.kariire > 0)
            breaks.push_back(position);
        paidOff = line.balance == 0;
        ++position;
    });
    return breaks;
}

} // namespace rivola
