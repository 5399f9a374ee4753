// From starting the main program, copied with its whole installed layout into a fresh folder, to its
// case list shown with no case and with 10,000 stored cases. The program
// answers requests on its instance socket once its message loop runs, which is after the window
// has filled its list and been shown; the time to the first answer is the figure.
#include "bench/support/casefolders.h"
#include "bench/support/programlayout.h"
#include "shell/singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

using namespace rivola;

const QString kProgram = QStringLiteral("Rivola1");

// Starts the program and waits for its first answer; returns the seconds taken, or -1.
double startUntilShown(const QString& program, QProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return -1;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (SingleInstance::Request(kProgram, QStringLiteral("ping"), 1000) == QStringLiteral("unknown"))
            return static_cast<double>(clock.nsecsElapsed()) / 1e9;
        QThread::usleep(500);
    }
    return -1;
}

void closeProgram(QProcess& process)
{
    SingleInstance::Request(kProgram, QStringLiteral("close"));
    if (!process.waitForFinished(20000))
        process.kill();
}

void BM_StartToShownCaseList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    // The whole installed layout: the program loads the date-input library beside it at start.
    const QString problem = bench::CopyProgramLayout(QStringLiteral(RIVOLA_BUILD_PROGRAM_DIR), programFolder);
    if (!problem.isEmpty()) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    const QString program = QDir(programFolder).filePath(kProgram);

    // The first start builds the database; then it is filled.
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    if (startUntilShown(program, first) < 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    closeProgram(first);
    const int cases = static_cast<int>(state.range(0));
    if (cases > 0)
        bench::FillTenThousandCases(programFolder + QStringLiteral("/RivolaDB/"));

    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const double seconds = startUntilShown(program, process);
        closeProgram(process);
        if (seconds < 0) {
            state.SkipWithError("the program did not answer");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToShownCaseList)
    ->Arg(0)
    ->Arg(bench::kTenThousandCases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The programs run headless with throw-away settings, like the tests.
    QTemporaryDir sandbox;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = sandbox.filePath(QLatin1String(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    // On a display (a virtual one such as Xvfb will do) the program draws its windows there, as a
    // user sees them; without one, offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
