// Compressed backup and restore of a folder of 10,000 cases (about 205,000 history rows): packing
// into an LZH and a CAB archive, extracting the LZH archive, and gzip -6 over the same files for
// comparison (size and speed). Counters: "bytes" the archive (or all gzip output) in bytes, "MB/s"
// the database bytes handled per second.
#include "backup/archiverdll.h"
#include "backup/archives.h"
#include "bench/support/casefolders.h"
#include "util/folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace rivola;

QStringList masks()
{
    // The masks are joined to the folder path without a separator, so they rely on that path
    // already ending in one.
    const QString db = bench::TenThousandCaseFolder();
    return {db + QStringLiteral("*.dat"), db + QStringLiteral("*.idx"), db + QStringLiteral("*.blb")};
}

// The process's peak resident memory so far.
long peakKilobytes()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is in kilobytes and only ever grows over the process's life.
    return usage.ru_maxrss;
}

void setRate(benchmark::State& state, double seconds, qint64 outputBytes)
{
    // With UseManualTime, only the interval measured by the caller counts, so the folder-size scan
    // below stays outside the timing.
    state.SetIterationTime(seconds);
    state.counters["bytes"] = static_cast<double>(outputBytes);
    // Example: 100,000,000 database bytes handled in 0.5 s give 200 MB/s.
    state.counters["MB/s"] = static_cast<double>(FolderFilesSize(bench::TenThousandCaseFolder())) / 1e6 / seconds;
}

void pack(benchmark::State& state, const char* extension)
{
    for (auto _ : state) {
        // A fresh temporary folder each iteration means every pass builds a new archive rather
        // than adding to the last one.
        QTemporaryDir dir;
        const QString archivePath = dir.filePath(QStringLiteral("BAK") + QLatin1String(extension));
        TArchiveFile archive;
        archive.setFileName(archivePath);
        archive.setOutputSize(8192);
        archive.Options().set(Sw::c, 0);
        archive.Options().set(Sw::m, 0);
        archive.Options().set(Sw::n, 1);
        archive.Options().set(Sw::jso, 1);
        QElapsedTimer clock;
        clock.start();
        const int result = archive.PackFiles(nullptr, nullptr, masks(), QString());
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (result != 0) {
            // The benchmark library requires leaving the loop after SkipWithError, hence the
            // break.
            state.SkipWithError("packing failed");
            break;
        }
        setRate(state, seconds, QFileInfo(archivePath).size());
    }
}

void BM_LzhBackup(benchmark::State& state)
{
    pack(state, ".LZH");
}
BENCHMARK(BM_LzhBackup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CabBackup(benchmark::State& state)
{
    pack(state, ".CAB");
}
BENCHMARK(BM_CabBackup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LzhRestore(benchmark::State& state)
{
    // The archive is packed once before the loop, so only extraction is timed.
    QTemporaryDir dir;
    const QString archivePath = dir.filePath(QStringLiteral("BAK.LZH"));
    TArchiveFile maker;
    maker.setFileName(archivePath);
    maker.Options().set(Sw::jso, 1);
    if (maker.PackFiles(nullptr, nullptr, masks(), QString()) != 0) {
        state.SkipWithError("packing failed");
        return;
    }
    for (auto _ : state) {
        // Each iteration extracts into a new empty folder, so the size comparison sees only this
        // run's files.
        QTemporaryDir target;
        TArchiveFile archive;
        archive.setFileName(archivePath);
        archive.Options().set(Sw::jso, 1);
        archive.Options().set(Sw::jse, 0);
        archive.Options().set(Sw::x, 0);
        archive.Options().set(Sw::n, 1);
        archive.Options().set(Sw::c, 1);
        archive.Options().set(Sw::m, 1);
        QElapsedTimer clock;
        clock.start();
        const int result = archive.ExtractFiles(nullptr, nullptr, {}, target.path() + QLatin1Char('/'));
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // The extracted total must equal the source folder's total; a partial extraction is
        // treated as a failure.
        if (result != 0 || FolderFilesSize(target.path()) != FolderFilesSize(bench::TenThousandCaseFolder())) {
            state.SkipWithError("extraction failed");
            break;
        }
        setRate(state, seconds, QFileInfo(archivePath).size());
    }
}
BENCHMARK(BM_LzhRestore)->UseManualTime()->Unit(benchmark::kMillisecond);

// Packing one large file (state.range(0) MiB of table-like pages): the counter "peak MB" is how
// far the process's peak memory rose while packing, which stays near the read piece and the coding
// window whatever the file's size. The peak only ever rises, so run these alone, for example:
//   build/bench/archive_bench --benchmark_filter=LargeFile
void packLargeFile(benchmark::State& state, const char* extension)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Large.dat"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        QByteArray page(4096, '\0');
        // range(0) MiB is written as range(0) * 256 pages of 4,096 bytes. For example, Arg(256)
        // gives 65,536 pages, or 256 MiB.
        for (qint64 i = 0; i < state.range(0) * 256; ++i) {
            for (int j = 0; j < 64; ++j)
                page[j * 64] = static_cast<char>((i * 131 + j) & 0xFF);
            out.write(page);
        }
    }
    for (auto _ : state) {
        const QString archivePath = dir.filePath(QStringLiteral("BAK") + QLatin1String(extension));
        // The archive from the previous iteration is removed, so each pass packs anew.
        QFile::remove(archivePath);
        // The peak is read per iteration, and the counter reports only how far packing raised it.
        const long before = peakKilobytes();
        TArchiveFile archive;
        archive.setFileName(archivePath);
        archive.Options().set(Sw::jso, 1);
        QElapsedTimer clock;
        clock.start();
        const int result = archive.PackFiles(nullptr, nullptr, {file}, QString());
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (result != 0) {
            state.SkipWithError("packing failed");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["peak MB"] = static_cast<double>(peakKilobytes() - before) / 1024.0;
        state.counters["bytes"] = static_cast<double>(QFileInfo(archivePath).size());
    }
}

void BM_LzhLargeFile(benchmark::State& state)
{
    packLargeFile(state, ".LZH");
}
// One iteration only, because the peak never falls and a second pass would show no rise.
BENCHMARK(BM_LzhLargeFile)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CabLargeFile(benchmark::State& state)
{
    packLargeFile(state, ".CAB");
}
BENCHMARK(BM_CabLargeFile)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// gzip -6 of each file the backup packs, one process per file as a user would run it.
void BM_Gzip6(benchmark::State& state)
{
    QStringList files;
    for (const QString& name :
        QDir(bench::TenThousandCaseFolder())
            .entryList({QStringLiteral("*.dat"), QStringLiteral("*.idx"), QStringLiteral("*.blb")}, QDir::Files))
        files << bench::TenThousandCaseFolder() + name;
    for (auto _ : state) {
        QTemporaryDir dir;
        qint64 total = 0;
        QElapsedTimer clock;
        clock.start();
        for (const QString& file : files) {
            QProcess gzip;
            const QString out = dir.filePath(QFileInfo(file).fileName() + QStringLiteral(".gz"));
            gzip.setStandardOutputFile(out);
            gzip.start(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c"), file});
            // waitForFinished(-1) waits with no time limit; a failed start or a non-zero exit
            // stops the benchmark.
            if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0) {
                state.SkipWithError("gzip failed");
                return;
            }
            total += QFileInfo(out).size();
        }
        // The timing includes starting each gzip process, as a user running it file by file would
        // see.
        setRate(state, static_cast<double>(clock.nsecsElapsed()) / 1e9, total);
    }
}
BENCHMARK(BM_Gzip6)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QCoreApplication is created before any benchmark runs the Qt process and file code.
    QCoreApplication app(argc, argv);
    // The archiver libraries are looked up in the build's program folder before any benchmark
    // packs or extracts.
    SetArchiverLibraryFolder(QStringLiteral(RIVOLA_BUILD_PROGRAM_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
