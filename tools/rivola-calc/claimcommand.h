#pragma once

#include "recalc/claim.h"

#include <functional>
#include <string>

// The claim of a case on a chosen day, and the stamp fee and court of a claim value, on the command
// line. Standard C++ only: both run in rivola-calc itself.
namespace rivola {

// The claim as one JSON object (UTF-8, one line): claim_date, mode ("ichiren" or "bundan"),
// ichiren and bundan (each {segments, overpayment, interest, claim, debt}, a segment {first, end,
// overpayment, interest, claim, debt, rate, law, limitation, time_barred}), sogaku, inshi, court
// and shushi. Dates "YYYY-MM-DD", amounts whole yen, rates in percent.
std::string ClaimJson(const CaseClaim& claim);

// "CASE.json --claim YYYY-MM-DD": the case's claim on that day as ClaimJson on standard output,
// warnings of the calculation on standard error. Returns the exit code: 0; 1 when standard output
// cannot be written; 2 for a day that is no date or lies before the last history row, a case file
// that cannot be used or a case that cannot be calculated (one Japanese line on standard error,
// nothing on standard output).
// writeAlso, when given, is called with the case and its claim before anything is printed (the
// summary PDF of --pdf); its non-zero return is the exit code then, and nothing is printed.
struct CaseFile;
using ClaimWriter = std::function<int(const CaseFile& file, const CaseClaim& claim)>;
int RunClaimCommand(const std::string& casePath, const std::string& claimDayText, const ClaimWriter& writeAlso = {});

// "--court-fee AMOUNT": "FEE<TAB>COURT" for a claim value in whole yen. Returns the exit code: 0;
// 1 when standard output cannot be written; 2 for an amount that is not a positive whole number
// (one Japanese line on standard error).
int RunCourtFeeCommand(const std::string& amountText);

} // namespace rivola
