#pragma once

#include "recalcui/historytooldialog.h"

namespace rivola {

class NumberEdit;

// RangeDeleteDialog, "範囲選択データ一括削除": deletes the history rows from a first to a last grid line.
// The remaining rows keep their order and input numbers and are shown again from line 1.
class RangeDeleteDialog : public HistoryToolDialog {
    Q_OBJECT

public:
    explicit RangeDeleteDialog(const HistoryToolTarget& target);

    void SBSaveClick() override;

protected:
    bool pendingInput() const override;
    QString pendingQuestion() const override;

private:
    void fieldChanged();

    NumberEdit* m_first = nullptr; // NumEdit3
    NumberEdit* m_last = nullptr; // NumEdit1
};

} // namespace rivola
