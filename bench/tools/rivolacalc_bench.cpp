// "rivola-calc CASE.json --table recalc|lender" on a case of 32,768 history rows, timed from the
// start of the process to its end, its table read through a pipe as a caller reads it.
#include "recalc/daynumber.h"
#include "tools/rivola-calc/dbcommand.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace rivola;

// The long case of recalc_bench: one row a day from 1950 (so periods cross year ends and leap
// days), a borrowing every tenth row in the first half, repayments that later turn the balance
// into an overpayment, the costliest day count, era dates.
QByteArray longCase(int rows)
{
    CaseFile file;
    file.attributes.KEISAN_KIND = 1;
    file.attributes.SYONITI_UMU = true;
    file.attributes.KABARAI_RIRITSU = 5;
    file.attributes.RIRITSU = 29.2;
    file.useWesternDates = false;
    DayNumber day = DayNumberFromYmd(1950, 1, 5);
    for (int i = 0; i < rows; ++i, ++day) {
        const bool borrows = i % 10 == 0 && i < rows / 2;
        file.history.push_back(
            {day, i + 1, borrows ? 50000 + (i % 7) * 10000 : 0, borrows ? 0 : 9000 + (i % 5) * 500, 292000});
    }
    return WriteCaseFile(file);
}

// Runs the program to its end, reading all it prints; returns the seconds taken, or -1.
double runOnce(const char* program, const char* casePath, const char* table, std::size_t& printed)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(casePath), const_cast<char*>("--table"),
        const_cast<char*>(table), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    printed = 0;
    char buffer[64 * 1024];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            printed += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RivolaCalcTable(benchmark::State& state, const char* table)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(longCase(static_cast<int>(state.range(0)))) < 0) {
        state.SkipWithError("the case file cannot be written");
        return;
    }
    file.close();
    const QByteArray program = QByteArrayLiteral(RIVOLA_BUILD_PROGRAM_DIR "/rivola-calc");
    const QByteArray casePath = QFile::encodeName(path);
    std::size_t printed = 0;
    for (auto _ : state) {
        const double seconds = runOnce(program.constData(), casePath.constData(), table, printed);
        if (seconds < 0) {
            state.SkipWithError("rivola-calc failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["bytes_printed"] = static_cast<double>(printed);
}

BENCHMARK_CAPTURE(BM_RivolaCalcTable, recalc, "recalc")
    ->Arg(32768)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RivolaCalcTable, lender, "lender")
    ->Arg(32768)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
