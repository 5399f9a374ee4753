#include "recalc/claim.h"

#include "recalc/calculatehistory.h"
#include "recalc/rate.h"
#include "recalc/rirekilist.h"

#include <algorithm>
#include <stdexcept>

namespace rivola {
namespace {

DayNumber transactionEnd(std::span<const T_RIREKI_REC> rows)
{
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->KARIIRE != 0 || row->HENSAI != 0)
            return row->DATE;
    }
    return rows.front().DATE;
}

void addTo(WayClaim& way, const TransactionClaim& transaction)
{
    way.overpayment += transaction.overpayment;
    way.interest += transaction.interest;
    way.claim += transaction.claim;
    way.debt += transaction.debt;
    way.transactions.push_back(transaction);
}

} // namespace

std::vector<T_RIREKI_REC> SortedHistory(std::span<const T_RIREKI_REC> history, std::int32_t checkbox)
{
    std::vector<T_RIREKI_REC> sorted(history.begin(), history.end());
    const SameDayOrder order = SameDayOrderFor(checkbox);
    std::sort(sorted.begin(), sorted.end(),
        [order](const T_RIREKI_REC& a, const T_RIREKI_REC& b) { return ComesBefore(a, b, order); });
    return sorted;
}

std::vector<std::span<const T_RIREKI_REC>> SeparateTransactions(std::span<const T_RIREKI_REC> sorted)
{
    std::vector<std::span<const T_RIREKI_REC>> transactions;
    std::size_t first = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].KUGIRI == 1) {
            transactions.push_back(sorted.subspan(first, i - first));
            first = i;
        }
    }
    if (!sorted.empty())
        transactions.push_back(sorted.subspan(first));
    return transactions;
}

TransactionClaim ClaimTransaction(std::span<const T_RIREKI_REC> rows, const CaseAttributes& conditions,
    DayNumber claimDay, const WarningHandler& onWarning)
{
    if (rows.empty())
        throw std::invalid_argument("a transaction without rows has no claim");
    const T_RIREKI_REC& last = rows.back();
    if (claimDay < last.DATE)
        throw std::invalid_argument("the claim day lies before the last row of the transaction");

    // The walk writes the rates it applies into the rows it is given.
    std::vector<T_RIREKI_REC> walked(rows.begin(), rows.end());
    if (claimDay > last.DATE)
        walked.push_back(T_RIREKI_REC {claimDay, last.SEQNO + 1, 0, 0, last.RIRITSU, 0});

    std::int64_t balance = 0;
    std::int64_t unpaidInterest = 0;
    std::int64_t unpaidOverpaymentInterest = 0;
    std::int64_t overpaymentRate = 0;
    WalkHistory(ResultKind::Recalc, std::span<T_RIREKI_REC>(walked), conditions, onWarning, [&](const WalkLine& line) {
        balance = line.balance;
        unpaidInterest += line.unpaidMovement;
        unpaidOverpaymentInterest = line.hasUnpaidOverpayment ? line.unpaidOverpayment : 0;
        overpaymentRate = line.overpaymentRate;
    });

    TransactionClaim claim;
    claim.first = rows.front().DATE;
    claim.end = transactionEnd(rows);
    claim.overpayment = std::max<std::int64_t>(0, -balance);
    claim.interest = unpaidOverpaymentInterest;
    claim.claim = claim.overpayment + claim.interest;
    claim.debt = balance > 0 ? balance + unpaidInterest : 0;
    if (claim.overpayment > 0)
        claim.rate = overpaymentRate;
    else
        claim.rate
            = conditions.KABARAI_HOUTEI == 1 ? StatutoryRateOn(claimDay) : RateFromPercent(conditions.KABARAI_RIRITSU);
    claim.limitation = LimitationFor(claim.end, conditions.SITTA_DAY, conditions.SAIKOKU_DAY);
    claim.timeBarred = IsTimeBarred(claim.limitation, claimDay);
    return claim;
}

CaseClaim ClaimCase(const CaseAttributes& attributes, std::span<const T_RIREKI_REC> history, DayNumber claimDay,
    const WarningHandler& onWarning)
{
    const std::vector<T_RIREKI_REC> sorted = SortedHistory(history, attributes.CHECKBOX);
    if (sorted.empty())
        throw std::invalid_argument("a case without history rows has no claim");
    if (claimDay < sorted.back().DATE)
        throw std::invalid_argument("the claim day lies before the last history row");

    CaseClaim result;
    result.claimDay = claimDay;
    result.separateChosen = attributes.BUNDAN == 1;
    addTo(result.continuous, ClaimTransaction(sorted, attributes, claimDay, onWarning));

    CaseAttributes later = attributes;
    later.START_DAY = 0;
    later.START_KARI = 0;
    later.HIKI_RIRITU = 0;
    bool firstTransaction = true;
    for (const std::span<const T_RIREKI_REC> transaction : SeparateTransactions(sorted)) {
        addTo(
            result.separate, ClaimTransaction(transaction, firstTransaction ? attributes : later, claimDay, onWarning));
        firstTransaction = false;
    }

    result.claimValue = result.chosen().overpayment;
    result.stampFee = StampFeeFor(result.claimValue);
    result.court = CourtFor(result.claimValue);
    return result;
}

} // namespace rivola
