#pragma once

#include "platform/dateinputlib/entrywindow.h"

class QComboBox;

namespace dovrin {

// An era and six digits, eemmdd.
class EraEntryWindow : public EntryWindow {
    Q_OBJECT

public:
    // Starts with initial in its era; with no valid initial date, the latest era and no digits.
    explicit EraEntryWindow(QDate initial, QWidget* parent = nullptr);
    QDate picked() const;
    QComboBox* eraBox() const { return m_era; }

protected:
    QString refusal() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_era;
};

} // namespace dovrin
