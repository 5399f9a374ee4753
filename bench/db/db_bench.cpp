// Speed of what the case list and the wizard ask of the tables: saving and loading the largest
// case (32,768 history rows) and listing 10,000 cases with their history row counts, each on a
// folder (server:0) and on a database of a throw-away PostgreSQL server over its Unix socket
// (server:1).
#include "bench/support/casefolders.h"
#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "tests/support/testserver.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace rivola;

// A folder, or a new database on the server, with the two case tables only (EnsureTables would
// also read this user's settings). Empty folder() when no server could be started.
class CaseFolder {
public:
    explicit CaseFolder(const benchmark::State& state)
    {
        QString why;
        m_location = state.range(0) != 0 ? test::NewServerDatabase(&why) : m_dir.path() + QLatin1Char('/');
        if (m_location.isEmpty())
            return;
        Database database(m_location);
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
    }
    const QString& folder() const { return m_location; }

private:
    QTemporaryDir m_dir;
    QString m_location;
};

CaseAttributes attributesOf(int seq)
{
    CaseAttributes attributes;
    attributes.SEQ = seq;
    attributes.GYOSYA_NAME = "株式会社サンプル信販";
    attributes.NAME = "山田太郎";
    attributes.BIKO = "備考";
    attributes.RIRITSU = 29.2;
    return attributes;
}

std::vector<T_RIREKI_REC> historyOf(int rows, int variant = 0)
{
    std::vector<T_RIREKI_REC> history;
    history.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        history.push_back(T_RIREKI_REC {
            36000 + i / 2 + variant, i, i % 2 == 0 ? 50000 + variant : 0, i % 2 == 0 ? 0 : 20000, 292000 - variant});
    return history;
}

constexpr int kLargestCase = 32768;

void BM_SaveLargestCase(benchmark::State& state)
{
    const CaseFolder folder(state);
    if (folder.folder().isEmpty()) {
        state.SkipWithError("no server");
        return;
    }
    const CaseAttributes attributes = attributesOf(1);
    // The case is there already and every row of it changes, so each save replaces 32,768 rows by
    // 32,768 others, as a save from the wizard after a bulk rate change does.
    const std::vector<T_RIREKI_REC> histories[2] = {historyOf(kLargestCase, 0), historyOf(kLargestCase, 1)};
    SaveCase(folder.folder(), attributes, histories[1]);
    int next = 0;
    for (auto _ : state) {
        SaveCase(folder.folder(), attributes, histories[next]);
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * kLargestCase);
}
BENCHMARK(BM_SaveLargestCase)->ArgNames({"server"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLargestCase(benchmark::State& state)
{
    const CaseFolder folder(state);
    if (folder.folder().isEmpty()) {
        state.SkipWithError("no server");
        return;
    }
    SaveCase(folder.folder(), attributesOf(1), historyOf(kLargestCase));
    for (auto _ : state) {
        const std::optional<StoredCase> stored = LoadCase(folder.folder(), 1);
        if (!stored || stored->history.size() != kLargestCase)
            state.SkipWithError("the case did not load whole");
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * kLargestCase);
}
BENCHMARK(BM_LoadLargestCase)->ArgNames({"server"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 cases of 1 to 40 history rows (about 205,000 rows in all).
void BM_ListTenThousandCases(benchmark::State& state)
{
    constexpr int kCases = bench::kTenThousandCases;
    const CaseFolder folder(state);
    if (folder.folder().isEmpty()) {
        state.SkipWithError("no server");
        return;
    }
    bench::FillTenThousandCases(folder.folder());
    for (auto _ : state) {
        const std::vector<CaseListEntry> list = ListCases(folder.folder());
        if (list.size() != kCases || list.back().rows != 1 + (kCases - 1) % 40)
            state.SkipWithError("the list is not complete");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_ListTenThousandCases)->ArgNames({"server"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The server as installed, with its default shared buffers.
    rivola::test::SetServerSharedBuffers(QStringLiteral("128MB"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rivola::test::StopServer();
    return 0;
}
