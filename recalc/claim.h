#pragma once

#include "recalc/casemodel.h"
#include "recalc/courtfee.h"
#include "recalc/interest.h"
#include "recalc/limitation.h"

#include <cstdint>
#include <span>
#include <vector>

// What a case claims on a chosen day: each transaction's overpayment with its interest to that
// day, or what is still owed on it, and whether the claim is time-barred; the history taken as one
// continuous transaction (一連) and as separate transactions split at the marked rows (分断),
// side by side; the claim value, its stamp fee and the court of the way the case chose.
namespace rivola {

// One transaction claimed on a day. Amounts in whole yen.
struct TransactionClaim {
    DayNumber first = 0; // the day of its first row
    DayNumber end = 0; // 取引終了日: its last row with a borrowing or a repayment (the first when none has)
    std::int64_t overpayment = 0; // the overpayment standing on the claim day
    std::int64_t interest = 0; // the overpayment interest unpaid on the claim day
    std::int64_t claim = 0; // overpayment + interest
    std::int64_t debt = 0; // principal and unpaid interest still owed on the claim day; 0 when overpaid
    // The rate the overpayment bears after the claim day, percent x 10,000: under the statutory
    // choice that of the day the standing overpayment arose (of the claim day when none stands),
    // else the case's overpayment rate.
    std::int64_t rate = 0;
    Limitation limitation;
    bool timeBarred = false;

    friend bool operator==(const TransactionClaim&, const TransactionClaim&) = default;
};

// One way of taking the history: its transactions in date order and their sums.
struct WayClaim {
    std::vector<TransactionClaim> transactions;
    std::int64_t overpayment = 0;
    std::int64_t interest = 0;
    std::int64_t claim = 0;
    std::int64_t debt = 0;
};

struct CaseClaim {
    DayNumber claimDay = 0;
    bool separateChosen = false; // the case's BUNDAN
    WayClaim continuous; // 一連: the whole history as one transaction
    WayClaim separate; // 分断: a transaction from each marked row on
    std::int64_t claimValue = 0; // 訴額: the overpayment of the chosen way, its interest left out
    std::int64_t stampFee = 0;
    Court court = Court::Summary;

    const WayClaim& chosen() const { return separateChosen ? separate : continuous; }
};

// The history in the order the calculation takes it: by date, then by the case's same-day order
// (CHECKBOX), sorted as the wizard sorts its list.
std::vector<T_RIREKI_REC> SortedHistory(std::span<const T_RIREKI_REC> history, std::int32_t checkbox);

// The sorted history split before each marked row after the first (KUGIRI).
std::vector<std::span<const T_RIREKI_REC>> SeparateTransactions(std::span<const T_RIREKI_REC> sorted);

// One transaction's claim on claimDay: its sorted rows and one more on claimDay with no borrowing,
// no repayment and the last row's rate (none when claimDay is the last row's day) recalculated
// under the conditions, which also give the known day and the demand day of the limitation.
// Throws std::invalid_argument for no rows or a claim day before the last row; the walk's
// exceptions pass through.
TransactionClaim ClaimTransaction(std::span<const T_RIREKI_REC> rows, const CaseAttributes& conditions,
    DayNumber claimDay, const WarningHandler& onWarning = {});

// The case's claim on claimDay, both ways. Under 分断 the first transaction keeps the case's start
// date, opening balance and reference borrowing, and every later one starts from nothing, so an
// earlier overpayment bears interest to the claim day and is not set against later borrowings.
// The history need not be sorted. Exceptions as ClaimTransaction.
CaseClaim ClaimCase(const CaseAttributes& attributes, std::span<const T_RIREKI_REC> history, DayNumber claimDay,
    const WarningHandler& onWarning = {});

} // namespace rivola
