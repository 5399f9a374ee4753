#pragma once

#include <QString>

namespace rivola::test {

// Waits until the running instance of the program file answers on its socket, which it does once
// its message loop runs (its window is up). False when it does not within the time.
bool WaitUntilListening(const QString& programFileName, int timeoutMs = 30000);

} // namespace rivola::test
