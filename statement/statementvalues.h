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
    QString startDateText; // the start date field's text, exactly as displayed
    bool hasStart = false; // START_DAY is set
    std::int64_t openingBalance = 0; // START_KARI, yen
    const ResultTable* table = nullptr; // the recalculation table: header line and lines
    int rowCount = 0; // rows of the history, which decide the page count

    bool hasRemarks() const { return !remarks.isEmpty(); }
};

} // namespace rivola
