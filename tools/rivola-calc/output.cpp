#include "tools/rivola-calc/output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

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

int RunToolMain(int (*run)(int, char*[]), int argc, char* argv[])
{
    ReportOutputFailuresAsErrors();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        PrintError("not enough memory to hold the input");
        return 2;
    }
}

int PrintResult(std::string_view text)
{
    const std::string failure = WriteToStandardOutput(text);
    if (failure.empty())
        return 0;
    PrintError("cannot write to standard output: " + failure);
    return 1;
}

} // namespace rivola
