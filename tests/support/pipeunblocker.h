#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace rivola::test {

// Keeps a test from hanging on a named pipe: after a grace time it opens the pipe for writing
// again and again (each open and close ends a reader's wait with an end of file), until it is
// destroyed. Code that never opens the pipe for reading never meets it.
class PipeUnblocker {
public:
    explicit PipeUnblocker(const QString& pipe, std::chrono::milliseconds grace = std::chrono::seconds(5))
        : m_pipe(QFile::encodeName(pipe))
        , m_thread([this, grace] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_stop) {
                if (std::chrono::steady_clock::now() - start > grace) {
                    if (const int fd = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                        m_unblocked = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~PipeUnblocker()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeUnblocker(const PipeUnblocker&) = delete;
    PipeUnblocker& operator=(const PipeUnblocker&) = delete;

    // Whether a reader waited on the pipe and had to be let go.
    bool unblocked() const { return m_unblocked; }

private:
    QByteArray m_pipe;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_unblocked {false};
    std::thread m_thread;
};

} // namespace rivola::test
