#pragma once

#include "recalcui/historytooldialog.h"

namespace rivola {

class TNumEdit;

// TTessaro50ACF, "範囲選択データ一括削除": deletes the history rows from a first to a last grid line.
// The remaining rows keep their order and input numbers and are shown again from line 1.
class TTessaro50ACF : public HistoryToolDialog {
    Q_OBJECT

public:
    explicit TTessaro50ACF(TTessaro50AF& wizard);

    void SBSaveClick() override;

protected:
    bool pendingInput() const override;
    QString pendingQuestion() const override;

private:
    void fieldChanged();

    TNumEdit* m_first = nullptr; // NumEdit3
    TNumEdit* m_last = nullptr; // NumEdit1
};

} // namespace rivola
