#pragma once

#include "recalc/calculatehistory.h"

#include <QString>

#include <cstdint>

namespace rivola {

// What the statement prints, as plain values: the wizard's fields as they stand and the
// recalculation table the engine filled. The statement computes nothing itself.
struct StatementValues {
    QString creditor; // GYOSYA_NAME as shown
    QString debtor; // NAME as shown
    QString remarks; // BIKO; a non-empty text prints the remarks line
    QString rateNote; // how the overpayment interest was reached, when the case says so
    QString startDateText; // the start date field's text, exactly as displayed
    bool hasStart = false; // START_DAY is set
    std::int64_t openingBalance = 0; // START_KARI, yen
    const ResultTable* table = nullptr; // the recalculation table: header line and lines
    int rowCount = 0; // rows of the history, which decide the page count

    bool hasRemarks() const { return !remarks.isEmpty(); }
};

// The note a statement prints when the case takes the statutory rate of the day each overpayment
// arose, so the paper says how the overpayment interest was reached; empty otherwise. It goes on a
// line of its own below the remarks, or below the table of the last page when there are none.
inline QString StatementRateNote(bool statutoryOverpaymentRate)
{
    if (!statutoryOverpaymentRate)
        return {};
    return QStringLiteral("過払利息：過払金発生時の法定利率（令和2年3月31日以前5％、4月1日以降3％）");
}

// Why a statement is not printed: its history has no rows (it would be a page of empty rules).
inline QString NoStatementRowsText()
{
    return QStringLiteral("履歴がありません。");
}

} // namespace rivola
