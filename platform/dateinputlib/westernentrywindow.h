#pragma once

#include "platform/dateinputlib/entrywindow.h"

namespace dovrin {

// Eight Western digits, yyyymmdd.
class WesternEntryWindow : public EntryWindow {
    Q_OBJECT

public:
    explicit WesternEntryWindow(QWidget* parent = nullptr);
    // The date typed; invalid while the digits name none.
    QDate picked() const;

protected:
    QString refusal() const override;
};

} // namespace dovrin
