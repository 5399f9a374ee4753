#pragma once

#include "recalc/claim.h"

#include <QString>

#include <array>
#include <vector>

// What the claim page shows and the claim summary prints, as display texts: the case's claim on a
// day, both ways, in the formats of the rest of the program. The page and the paper compute
// nothing themselves.
namespace rivola {

// Within this many days of its limitation date a claim's state is shown in red.
inline constexpr int ClaimUrgentDays = 180;

// A transaction's claim against its limitation on the claim day: 「完成」 once time-barred,
// 「残りN日」 (N days to the limitation date; urgent within ClaimUrgentDays), 「—」 when it claims
// nothing.
struct ClaimState {
    QString text;
    bool urgent = false;
};
ClaimState ClaimStateOf(const TransactionClaim& transaction, DayNumber claimDay);

// The columns of a transaction line: 期間, 過払金, 過払利息, 請求額, 残債務, 取引終了日, 時効完成日, 状態.
inline constexpr int ClaimLineColumns = 8;
QString ClaimLineHeader(int column);
// Whether a column holds amounts (right-aligned); the others are centred.
bool IsClaimAmountColumn(int column);

struct ClaimLine {
    std::array<QString, ClaimLineColumns> cells;
    bool urgent = false; // the state is shown in red
};

// The rows of the totals: 過払金, 過払利息, 請求額, 残債務; the columns 一連, 分断 and their difference.
inline constexpr int ClaimTotalRows = 4;
QString ClaimTotalRowName(int row);
QString ClaimTotalColumnName(int column, bool separateChosen);

struct ClaimSheet {
    QString creditor;
    QString debtor;
    QString claimDay; // 請求日 as a date field shows it
    QString knewDay; // 知った日, empty for none
    QString demandDay; // 催告日, empty for none
    bool separateChosen = false;
    QString way; // 「一連」 or 「分断」: the way chosen
    std::vector<ClaimLine> lines; // the transactions of the chosen way
    // [row][column]: column 0 一連, 1 分断, 2 分断 − 一連.
    std::array<std::array<QString, 3>, ClaimTotalRows> totals;
    QString claimValue; // 訴額 "#,##0円"
    QString stampFee; // 印紙額 "#,##0円"
    QString court;
    QString reliefSought; // 請求の趣旨
};

// The sheet of a case's claim. Dates as the wizard shows them: Western when useWesternDates, else
// in the Japanese era calendar.
ClaimSheet MakeClaimSheet(const CaseAttributes& attributes, const CaseClaim& claim, bool useWesternDates);

// The message for a claim day before the last history row: the claim is refused then.
QString ClaimDayTooEarlyText(DayNumber claimDay, DayNumber lastRowDay, bool useWesternDates);

} // namespace rivola
