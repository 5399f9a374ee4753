// rivola-calc: the calculation engine on the command line. The table command runs here, without
// Qt (whose start-up would be most of its time); the database commands and --version run in
// rivola-calc-db, started in this process's place with the same arguments.
#include "tools/rivola-calc/arguments.h"
#include "tools/rivola-calc/claimcommand.h"
#include "tools/rivola-calc/holidayscommand.h"
#include "tools/rivola-calc/output.h"
#include "tools/rivola-calc/tablecommand.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <climits>
#include <unistd.h>

namespace {

// This program's own file, as the kernel knows it.
std::string ownFile()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Replaces this process by the database commands' program; returns only when it cannot start.
int runDatabaseProgram(char* argv[])
{
    const std::string self = ownFile();
    const std::string program = self.substr(0, self.rfind('/') + 1) + rivola::DatabaseProgramName;
    // Its first argument is this program's file, whose version --version prints.
    std::vector<char*> arguments {const_cast<char*>(self.c_str())};
    for (char** argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());
    rivola::PrintError("cannot start " + program + ": " + std::strerror(errno));
    return 1;
}

int run(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    rivola::Invocation invocation;
    if (const auto problem = rivola::ParseArguments(arguments, invocation)) {
        rivola::PrintError(*problem + " (see --help)");
        return 2;
    }
    switch (invocation.mode) {
    case rivola::CalcMode::Help: {
        return rivola::PrintResult(rivola::UsageText() + '\n');
    }
    case rivola::CalcMode::Table:
        return rivola::RunTableCommand(invocation.casePath, *invocation.table, invocation.csv);
    case rivola::CalcMode::Holidays:
        return rivola::RunHolidaysCommand(invocation.holidays[0], invocation.holidays[1]);
    case rivola::CalcMode::Claim:
        return rivola::RunClaimCommand(invocation.casePath, *invocation.claimDay);
    case rivola::CalcMode::CourtFee:
        return rivola::RunCourtFeeCommand(*invocation.courtFee);
    default:
        return runDatabaseProgram(argv);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    return rivola::RunToolMain(run, argc, argv);
}
