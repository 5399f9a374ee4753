/*
 * Polls the program's single-instance socket with a ping every 50 ms until it answers or the
 * deadline passes.
 */
#include "tests/shell/instancewait.h"

#include "shell/singleinstance.h"

#include <QDeadlineTimer>
#include <QThread>

namespace rivola::test {

bool WaitUntilListening(const QString& programFileName, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Only the reply "unknown" counts as listening; any other reply keeps polling.
        if (SingleInstance::Request(programFileName, QStringLiteral("ping"), 500) == QStringLiteral("unknown"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace rivola::test
