#pragma once

#include "recalcui/historytooldialog.h"

namespace rivola {

class NumberEdit;

// RateChangeDialog, "利率の一括変換": sets the rate of every history row from a given grid line onward
// (for example when the contract rate changed at some date). Dates, amounts, order and totals stay.
class RateChangeDialog : public HistoryToolDialog {
    Q_OBJECT

public:
    explicit RateChangeDialog(const HistoryToolTarget& target);

    void SBSaveClick() override;

protected:
    bool pendingInput() const override;
    QString pendingQuestion() const override;

private:
    NumberEdit* m_rate = nullptr; // NumEdit1, percent
    NumberEdit* m_line = nullptr; // NumEdit3, the first grid line to change
};

} // namespace rivola
