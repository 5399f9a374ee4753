#include "recalc/reliefsought.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivola {
namespace {

struct Transaction {
    std::int64_t overpayment;
    std::int64_t interest;
    std::int64_t rate;
};

WayClaim wayOf(const std::vector<Transaction>& transactions)
{
    WayClaim way;
    for (const Transaction& t : transactions) {
        TransactionClaim claim;
        claim.overpayment = t.overpayment;
        claim.interest = t.interest;
        claim.claim = t.overpayment + t.interest;
        claim.rate = t.rate;
        way.transactions.push_back(claim);
        way.overpayment += claim.overpayment;
        way.interest += claim.interest;
        way.claim += claim.claim;
    }
    return way;
}

TEST(ReliefSoughtTest, OneClauseForEachRateBorneFromTheDayAfterTheClaimDay)
{
    struct Case {
        const char* what;
        std::vector<Transaction> transactions;
        DayNumber claimDay;
        const char* text;
    } const cases[] = {
        {"the worked example as separate transactions", {{150000, 18760, 50000}, {0, 0, 50000}},
            DayNumberFromYmd(2011, 10, 1),
            "被告は、原告に対し、金168,760円及びうち金150,000円に対する平成23年10月2日から支払済みまで年5分の割"
            "合による金員を支払え。"},
        {"overpayments of one rate are summed", {{1000000, 150136, 50000}, {200000, 15000, 50000}},
            DayNumberFromYmd(2026, 12, 16),
            "被告は、原告に対し、金1,365,136円及びうち金1,200,000円に対する令和8年12月17日から支払済みまで年5分"
            "の割合による金員を支払え。"},
        {"two statutory rates", {{1000000, 150136, 50000}, {500000, 15000, 30000}}, DayNumberFromYmd(2022, 1, 1),
            "被告は、原告に対し、金1,665,136円及びうち金1,000,000円に対する令和4年1月2日から支払済みまで年5分の"
            "割合による金員並びにうち金500,000円に対する令和4年1月2日から支払済みまで年3分の割合による金員を支払え"
            "。"},
        {"a rate that is not a whole percent", {{56125, 1406, 55000}}, DayNumberFromYmd(2011, 10, 1),
            "被告は、原告に対し、金57,531円及びうち金56,125円に対する平成23年10月2日から支払済みまで年5.5％の割合"
            "による金員を支払え。"},
        {"no overpayment interest rate", {{56125, 0, 0}}, DayNumberFromYmd(2011, 10, 1),
            "被告は、原告に対し、金56,125円を支払え。"},
        {"no overpayment, interest only", {{0, 8690, 50000}}, DayNumberFromYmd(2011, 10, 1),
            "被告は、原告に対し、金8,690円を支払え。"},
        {"interest from the first year of an era, written 元年", {{150000, 18760, 50000}}, DayNumberFromYmd(2019, 5, 1),
            "被告は、原告に対し、金168,760円及びうち金150,000円に対する令和元年5月2日から支払済みまで年5分の割"
            "合による金員を支払え。"},
        {"the day after the last day of an era's first year", {{150000, 18760, 50000}}, DayNumberFromYmd(2019, 12, 31),
            "被告は、原告に対し、金168,760円及びうち金150,000円に対する令和2年1月1日から支払済みまで年5分の割合"
            "による金員を支払え。"},
        {"nothing", {{0, 0, 50000}}, DayNumberFromYmd(2011, 10, 1), "被告は、原告に対し、金0円を支払え。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReliefSoughtText(wayOf(c.transactions), c.claimDay), c.text) << c.what;
}

TEST(ReliefSoughtTest, RatesInBuOrInPercentTrimmed)
{
    struct Case {
        std::int64_t rate;
        const char* text;
    } const cases[] = {
        {50000, "5分"},
        {30000, "3分"},
        {60000, "6分"},
        {55000, "5.5％"},
        {51250, "5.125％"},
        {2500, "0.25％"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComplaintRateText(c.rate), c.text) << c.rate;
}

} // namespace
} // namespace rivola
