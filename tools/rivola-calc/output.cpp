#include "tools/rivola-calc/output.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace rivola {

void ReportOutputFailuresAsErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string WriteAll(int fd, std::string_view text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        if (written == 0)
            return "nothing could be written";
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

void PrintError(std::string_view message)
{
    std::string line = "rivola-calc: ";
    line += message;
    line += '\n';
    WriteAll(2, line);
}

} // namespace rivola
