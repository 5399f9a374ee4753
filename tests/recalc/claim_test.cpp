#include "recalc/claim.h"

#include "recalc/calculatehistory.h"
#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/rate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rivola {
namespace {

DayNumber day(const char* iso)
{
    const IsoDate date = ReadIsoDate(iso);
    EXPECT_TRUE(date.valid) << iso;
    return date.day;
}

struct GivenRow {
    const char* date;
    std::int32_t kariire;
    std::int32_t hensai;
    bool newTransaction = false; // KUGIRI
};

// Rows in the order given, SEQNO by position, all at the contract rate 29.2 %.
std::vector<T_RIREKI_REC> rowsOf(const std::vector<GivenRow>& given)
{
    std::vector<T_RIREKI_REC> rows;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const GivenRow& s = given[i];
        rows.push_back(
            {day(s.date), static_cast<std::int32_t>(i), s.kariire, s.hensai, 292000, s.newTransaction ? 1 : 0});
    }
    return rows;
}

// Method 0, no borrowing-day interest, overpayment rate 5 %, settlement kind 0, no start date.
CaseAttributes conditions()
{
    CaseAttributes c;
    c.KEISAN_KIND = 0;
    c.SYONITI_UMU = false;
    c.RIRITSU = 29.2;
    c.KABARAI_RIRITSU = 5;
    c.SEISAN_KIND = 0;
    return c;
}

// A transaction's claim as one line, so a failure shows every figure.
std::string described(const TransactionClaim& t)
{
    return FormatDate("yyyy-mm-dd", t.first) + " to " + FormatDate("yyyy-mm-dd", t.end) + " overpayment "
        + std::to_string(t.overpayment) + " interest " + std::to_string(t.interest) + " claim "
        + std::to_string(t.claim) + " debt " + std::to_string(t.debt) + " rate " + std::to_string(t.rate) + " "
        + (t.limitation.law == LimitationLaw::New ? "new" : "old") + " limitation "
        + FormatDate("yyyy-mm-dd", t.limitation.date) + (t.timeBarred ? " time-barred" : "");
}

std::vector<std::string> described(const WayClaim& way)
{
    std::vector<std::string> lines;
    for (const TransactionClaim& t : way.transactions)
        lines.push_back(described(t));
    lines.push_back("total overpayment " + std::to_string(way.overpayment) + " interest " + std::to_string(way.interest)
        + " claim " + std::to_string(way.claim) + " debt " + std::to_string(way.debt));
    return lines;
}

// The 15 % band: 1,000,000 borrowed, overpaid, then 1,500,000 borrowed as a new transaction.
const std::vector<GivenRow> workedExample = {
    {"2008-04-01", 1000000, 0},
    {"2009-04-01", 0, 1300000},
    {"2010-04-01", 1500000, 0, true},
    {"2011-04-01", 0, 1600000},
};

TEST(ClaimTest, WorkedExampleBothWays)
{
    CaseAttributes c = conditions();
    c.BUNDAN = 1;
    const CaseClaim claim = ClaimCase(c, rowsOf(workedExample), day("2011-10-01"));

    // 一連: the 7,500 yen of overpayment interest to 2010-04-01 is set against the new borrowing.
    EXPECT_EQ(described(claim.continuous),
        (std::vector<std::string> {
            "2008-04-01 to 2011-04-01 overpayment 56125 interest 1406 claim 57531 debt 0 rate 50000 old limitation "
            "2021-04-01",
            "total overpayment 56125 interest 1406 claim 57531 debt 0"}));
    // 分断: the first overpayment bears interest to the claim day; the second transaction is owed.
    EXPECT_EQ(described(claim.separate),
        (std::vector<std::string> {
            "2008-04-01 to 2009-04-01 overpayment 150000 interest 18760 claim 168760 debt 0 rate 50000 old "
            "limitation 2019-04-01",
            "2010-04-01 to 2011-04-01 overpayment 0 interest 0 claim 0 debt 134400 rate 50000 old limitation "
            "2021-04-01",
            "total overpayment 150000 interest 18760 claim 168760 debt 134400"}));
    EXPECT_EQ(claim.claimValue, 150000);
    EXPECT_EQ(claim.stampFee, 2000);
    EXPECT_EQ(claim.court, Court::Summary);

    c.BUNDAN = 0;
    const CaseClaim continuous = ClaimCase(c, rowsOf(workedExample), day("2011-10-01"));
    EXPECT_EQ(continuous.claimValue, 56125);
    EXPECT_EQ(continuous.stampFee, 1000);
}

TEST(ClaimTest, WorkedExampleOnALaterDayIsTimeBarredOnlyAsSeparateTransactions)
{
    const CaseClaim claim = ClaimCase(conditions(), rowsOf(workedExample), day("2020-01-01"));
    ASSERT_EQ(claim.continuous.transactions.size(), 1u);
    EXPECT_FALSE(claim.continuous.transactions[0].timeBarred);
    ASSERT_EQ(claim.separate.transactions.size(), 2u);
    EXPECT_TRUE(claim.separate.transactions[0].timeBarred);
    EXPECT_FALSE(claim.separate.transactions[1].timeBarred);
}

// The claim's figures are the recalculation table's last line with a row on the claim day added.
TEST(ClaimTest, TheClaimIsTheLastLineOfTheTableWithARowOnTheClaimDay)
{
    const std::vector<T_RIREKI_REC> rows = rowsOf(workedExample);
    for (const int settlement : {0, 1}) {
        CaseAttributes c = conditions();
        c.SEISAN_KIND = settlement;
        std::vector<T_RIREKI_REC> withClaimDay = rows;
        withClaimDay.push_back({day("2011-10-01"), 9, 0, 0, 292000});
        const std::vector<WalkLine> lines = [&] {
            std::vector<WalkLine> walked;
            WalkHistory(ResultKind::Recalc, std::span<T_RIREKI_REC>(withClaimDay), c, {},
                [&](const WalkLine& line) { walked.push_back(line); });
            return walked;
        }();
        const TransactionClaim claim = ClaimTransaction(rows, c, day("2011-10-01"));
        EXPECT_EQ(claim.overpayment, -lines.back().balance) << settlement;
        EXPECT_EQ(claim.interest, lines.back().unpaidOverpayment) << settlement;
    }
    // Settled at the end, the 7,500 yen stays unpaid and the new borrowing adds its whole amount.
    CaseAttributes atEnd = conditions();
    atEnd.SEISAN_KIND = 1;
    const TransactionClaim claim = ClaimTransaction(rowsOf(workedExample), atEnd, day("2011-10-01"));
    EXPECT_EQ(described(claim),
        "2008-04-01 to 2011-04-01 overpayment 47500 interest 8690 claim 56190 debt 0 rate 50000 old limitation "
        "2021-04-01");
}

TEST(ClaimTest, NoRowIsAddedOnTheLastRowsDayAndADayBeforeItIsRefused)
{
    const std::vector<T_RIREKI_REC> rows = rowsOf({{"2008-04-01", 1000000, 0}, {"2009-04-01", 0, 1300000}});
    // On the last row's day the overpayment has borne no interest yet.
    EXPECT_EQ(described(ClaimTransaction(rows, conditions(), day("2009-04-01"))),
        "2008-04-01 to 2009-04-01 overpayment 150000 interest 0 claim 150000 debt 0 rate 50000 old limitation "
        "2019-04-01");
    EXPECT_EQ(ClaimTransaction(rows, conditions(), day("2009-04-02")).interest, 20); // 150,000 x 5 % / 365
    EXPECT_THROW(ClaimTransaction(rows, conditions(), day("2009-03-31")), std::invalid_argument);
    EXPECT_THROW(ClaimCase(conditions(), rows, day("2009-03-31")), std::invalid_argument);
    EXPECT_THROW(ClaimCase(conditions(), {}, day("2009-03-31")), std::invalid_argument);
}

// What is still owed: the principal and the interest left unpaid, at the ceiling rate to the claim day.
TEST(ClaimTest, ADebtIsThePrincipalAndTheUnpaidInterest)
{
    // 300,000 at 18 %: 4,438 yen of interest for 30 days; 5,000 repaid leaves 562 of principal paid.
    const std::vector<T_RIREKI_REC> rows = rowsOf({{"2009-04-01", 300000, 0}, {"2009-05-01", 0, 5000}});
    // Then 31 days: 299,438 x 18 % x 31 / 365 = 4,577 yen unpaid.
    EXPECT_EQ(described(ClaimTransaction(rows, conditions(), day("2009-06-01"))),
        "2009-04-01 to 2009-05-01 overpayment 0 interest 0 claim 0 debt 304015 rate 50000 old limitation "
        "2019-05-01");
}

TEST(ClaimTest, ATransactionEndsWithItsLastBorrowingOrRepayment)
{
    struct Case {
        const char* what;
        std::vector<GivenRow> rows;
        const char* end;
    } const cases[] = {
        {"a last row without amounts (a rate change) is not the end",
            {{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 130000}, {"2010-01-01", 0, 0}}, "2009-04-01"},
        {"a last borrowing is", {{"2008-04-01", 0, 10000}, {"2009-04-01", 50000, 0}}, "2009-04-01"},
        {"rows without amounts end on their first row", {{"2008-04-01", 0, 0}, {"2009-04-01", 0, 0}}, "2008-04-01"},
    };
    for (const Case& c : cases) {
        const TransactionClaim claim = ClaimTransaction(rowsOf(c.rows), conditions(), day("2012-01-01"));
        EXPECT_EQ(FormatDate("yyyy-mm-dd", claim.end), c.end) << c.what;
    }
}

TEST(ClaimTest, MarksSplitTheSortedHistoryAndOnlyUnderSeparateTransactions)
{
    struct Case {
        const char* what;
        std::int32_t checkbox;
        std::vector<GivenRow> rows;
        std::vector<std::string> firstDays;
    } const cases[] = {
        {"no mark: one transaction", 0, {{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 1000}}, {"2008-04-01"}},
        {"a mark on the first row is no split", 0, {{"2008-04-01", 100000, 0, true}, {"2009-04-01", 0, 1000}},
            {"2008-04-01"}},
        {"each mark starts one", 0,
            {{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 1000, true}, {"2010-04-01", 5000, 0},
                {"2011-04-01", 5000, 0, true}},
            {"2008-04-01", "2009-04-01", "2011-04-01"}},
        // Order A lists a day's borrowing before its repayment: the marked borrowing typed after the
        // repayment starts the transaction that holds both.
        {"the mark goes where its row is sorted", 0,
            {{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 1000}, {"2009-04-01", 5000, 0, true}},
            {"2008-04-01", "2009-04-01"}},
        {"the same under input order", 1,
            {{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 1000}, {"2009-04-01", 5000, 0, true}},
            {"2008-04-01", "2009-04-01"}},
    };
    for (const Case& c : cases) {
        CaseAttributes attributes = conditions();
        attributes.CHECKBOX = c.checkbox;
        const CaseClaim claim = ClaimCase(attributes, rowsOf(c.rows), day("2012-01-01"));
        std::vector<std::string> firstDays;
        for (const TransactionClaim& t : claim.separate.transactions)
            firstDays.push_back(FormatDate("yyyy-mm-dd", t.first));
        EXPECT_EQ(firstDays, c.firstDays) << c.what;
        ASSERT_EQ(claim.continuous.transactions.size(), 1u) << c.what;
        EXPECT_EQ(FormatDate("yyyy-mm-dd", claim.continuous.transactions[0].first), "2008-04-01") << c.what;
    }
    // Sorted under order A, the borrowing comes first on 2009-04-01 and holds the mark; under input
    // order the repayment stays in the first transaction, so the two ways part.
    CaseAttributes inputOrder = conditions();
    inputOrder.CHECKBOX = 1;
    const std::vector<T_RIREKI_REC> rows
        = rowsOf({{"2008-04-01", 100000, 0}, {"2009-04-01", 0, 150000}, {"2009-04-01", 5000, 0, true}});
    EXPECT_EQ(ClaimCase(conditions(), rows, day("2009-04-01")).separate.transactions[0].overpayment, 0);
    EXPECT_GT(ClaimCase(inputOrder, rows, day("2009-04-01")).separate.transactions[0].overpayment, 0);
}

// Only the first transaction starts from the case's start date, opening balance and reference
// borrowing; a later one starts from nothing.
TEST(ClaimTest, LaterTransactionsStartFromNothing)
{
    CaseAttributes c = conditions();
    c.START_DAY = day("2008-01-01");
    c.START_KARI = 500000;
    c.HIKI_RIRITU = 50000; // 20 % for the first transaction
    const std::vector<T_RIREKI_REC> rows
        = rowsOf({{"2008-04-01", 0, 10000}, {"2010-04-01", 0, 100000, true}, {"2010-06-01", 200000, 0}});
    const CaseClaim claim = ClaimCase(c, rows, day("2010-06-01"));
    ASSERT_EQ(claim.separate.transactions.size(), 2u);
    // 500,000 at 20 % for 91 days is 24,931 yen, of which the 10,000 repaid leaves 14,931 unpaid;
    // then 791 days to the claim day at 18 % (the rate falls with the principal): 195,041 yen.
    EXPECT_EQ(claim.separate.transactions[0].debt, 500000 + 14931 + 195041);
    // The repayment of the second transaction stands as an overpayment of its own until the
    // borrowing on 2010-06-01, which 100,000 x 5 % x 61 / 365 = 835 yen of interest and the
    // 100,000 itself reduce to 99,165.
    EXPECT_EQ(described(claim.separate.transactions[1]),
        "2010-04-01 to 2010-06-01 overpayment 0 interest 0 claim 0 debt 99165 rate 50000 old limitation "
        "2020-06-01");
}

// Under the statutory choice each transaction's overpayment bears the rate of the day it arose.
TEST(ClaimTest, StatutoryRatesByTransaction)
{
    CaseAttributes c = conditions();
    c.KABARAI_HOUTEI = 1;
    const std::vector<T_RIREKI_REC> rows = rowsOf({{"2019-01-01", 100000, 0}, {"2019-01-01", 0, 1100000},
        {"2021-01-01", 200000, 0, true}, {"2021-01-01", 0, 700000}});
    const CaseClaim claim = ClaimCase(c, rows, day("2022-01-01"));
    // 1,096 days at 5 % on 1,000,000; 365 days at 3 % on 500,000.
    EXPECT_EQ(described(claim.separate),
        (std::vector<std::string> {
            "2019-01-01 to 2019-01-01 overpayment 1000000 interest 150136 claim 1150136 debt 0 rate 50000 old "
            "limitation 2029-01-01",
            "2021-01-01 to 2021-01-01 overpayment 500000 interest 15000 claim 515000 debt 0 rate 30000 new "
            "limitation 2031-01-01",
            "total overpayment 1500000 interest 165136 claim 1665136 debt 0"}));
    // As one transaction the overpayment that arose in 2019 never ends, so it all bears 5 %.
    ASSERT_EQ(claim.continuous.transactions.size(), 1u);
    EXPECT_EQ(claim.continuous.transactions[0].rate, 50000);
    // Owed, not overpaid: the rate an overpayment arising on the claim day would bear.
    const TransactionClaim owed = ClaimTransaction(rowsOf({{"2021-01-01", 200000, 0}}), c, day("2022-01-01"));
    EXPECT_EQ(owed.overpayment, 0);
    EXPECT_EQ(owed.rate, 30000);
}

} // namespace
} // namespace rivola
