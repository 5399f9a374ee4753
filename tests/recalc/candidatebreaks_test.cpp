/*
 * Tests for CandidateBreaks, which looks at a RirekiList under the given CaseAttributes and
 * returns the positions of the borrowings that follow a point where the lender's balance came to
 * zero. Each case builds the list from ISO date strings and compares the returned positions with
 * the expected ones.
 */
#include "recalc/candidatebreaks.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivola {
namespace {

// One row of a case: an ISO date, the borrowing and the repayment.
struct GivenRow {
    const char* date;
    std::int32_t kariire;
    std::int32_t hensai;
};

// The lender's balance comes to exactly 0 where a borrowing is repaid on its own day: without
// borrowing-day interest that day bears none.
struct Case {
    const char* name;
    std::vector<GivenRow> rows;
    std::vector<std::size_t> expected;
};

// The expected values are zero-based positions in the list. Position 2 is the borrowing that comes
// after the same-day full repayment.
const Case kCases[] = {
    {"repaid in full, then lent again",
        {{"2008-04-01", 100000, 0}, {"2008-04-01", 0, 100000}, {"2008-05-01", 50000, 0}, {"2008-06-01", 0, 10000}},
        {2}},
    {"repaid in full, then only repayments",
        {{"2008-04-01", 100000, 0}, {"2008-04-01", 0, 100000}, {"2008-05-01", 0, 1000}}, {}},
    {"lent again while a balance stands", {{"2008-04-01", 100000, 0}, {"2008-05-01", 50000, 0}}, {}},
    {"repaid in part by a borrowing's day", {{"2008-04-01", 100000, 0}, {"2008-04-01", 0, 99999}, {"2008-05-01", 1, 0}},
        {}},
    {"the first row starts the history, not a break", {{"2008-04-01", 100000, 0}}, {}},
    {"two full repayments, two breaks",
        {{"2008-04-01", 100000, 0}, {"2008-04-01", 0, 100000}, {"2008-05-01", 30000, 0}, {"2008-05-01", 0, 30000},
            {"2008-06-01", 20000, 0}},
        {2, 4}},
};

TEST(CandidateBreaksTest, BorrowingsAfterTheLendersBalanceCameToZero)
{
    CaseAttributes conditions;
    conditions.RIRITSU = 29.2;
    conditions.SYONITI_UMU = false;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RirekiList list;
        std::int32_t seqno = 0;
        for (const GivenRow& given : c.rows)
            list.add({ReadIsoDate(given.date).day, seqno++, given.kariire, given.hensai, 292000, 0});
        EXPECT_EQ(CandidateBreaks(list, conditions), c.expected);
    }
}

} // namespace
} // namespace rivola
