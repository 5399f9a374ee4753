#pragma once

#include <string>
#include <string_view>

// Writing to standard output and error. Every write to standard output is checked: a failed or
// short write is an error the caller reports, never a silent loss of what the tool printed.
namespace rivola {

// A write to a pipe nobody reads, or past the file size limit, then fails with an error number
// instead of ending the process by a signal.
void ReportOutputFailuresAsErrors();

// Writes all of text to the file descriptor, going on after partial writes and interruptions.
// Returns an empty text when all was written, else what went wrong (the system's text).
std::string WriteAll(int fd, std::string_view text);

// Standard output: the same, on descriptor 1.
inline std::string WriteToStandardOutput(std::string_view text)
{
    return WriteAll(1, text);
}

// The body of a program's main: output failures become errors, run(argc, argv) gives the exit
// status, and input too large to hold ends it with status 2 and a message.
int RunToolMain(int (*run)(int, char*[]), int argc, char* argv[]);

// "rivola-calc: " + message + line break on standard error (nowhere else to report its failure).
void PrintError(std::string_view message);

// Writes text to standard output as a command's result: exit status 0, or 1 after saying on
// standard error that it could not be written.
int PrintResult(std::string_view text);

} // namespace rivola
