#pragma once

#include "db/startdatabase.h"

#include <QWidget>

class QLabel;

namespace rivola {

// The small window shown while the start-up waits for another PC to finish building the
// database: it says so and counts the seconds. It appears with the first wait and hides when
// the wait is over.
class LockWaitWindow : public QWidget, public LockWaitObserver {
    Q_OBJECT
public:
    explicit LockWaitWindow(QWidget* parent = nullptr);

    void waiting(int waitedMs) override;
    void finished() override;

    // The text shown after waitedMs milliseconds.
    static QString TextAfter(int waitedMs);

    // Pauses for milliseconds while the window stays painted and answers.
    static void Pause(int milliseconds);

private:
    QLabel* m_label;
};

} // namespace rivola
