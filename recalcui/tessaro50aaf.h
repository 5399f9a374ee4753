#pragma once

#include "recalcui/historytooldialog.h"

namespace rivola {

class TNumEdit;

// TTessaro50AAF, "利率の一括変換": sets the rate of every history row from a given grid line onward
// (for example when the contract rate changed at some date). Dates, amounts, order and totals stay.
class TTessaro50AAF : public HistoryToolDialog {
    Q_OBJECT

public:
    explicit TTessaro50AAF(TTessaro50AF& wizard);

    void SBSaveClick() override;

protected:
    bool pendingInput() const override;
    QString pendingQuestion() const override;

private:
    TNumEdit* m_rate = nullptr; // NumEdit1, percent
    TNumEdit* m_line = nullptr; // NumEdit3, the first grid line to change
};

} // namespace rivola
