// Speed of what the case list and the wizard ask of the tables: saving and loading the largest
// case (32,768 history rows) and listing 10,000 cases with their history row counts.
#include "bench/support/casefolders.h"
#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace rivola;

// A folder with the two case tables only (EnsureTables would also read this user's settings).
class CaseFolder {
public:
    CaseFolder()
    {
        Database database(folder());
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
    }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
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
    const CaseFolder folder;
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
BENCHMARK(BM_SaveLargestCase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLargestCase(benchmark::State& state)
{
    const CaseFolder folder;
    SaveCase(folder.folder(), attributesOf(1), historyOf(kLargestCase));
    for (auto _ : state) {
        const std::optional<StoredCase> stored = LoadCase(folder.folder(), 1);
        if (!stored || stored->history.size() != kLargestCase)
            state.SkipWithError("the case did not load whole");
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * kLargestCase);
}
BENCHMARK(BM_LoadLargestCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 cases of 1 to 40 history rows (about 205,000 rows in all).
void BM_ListTenThousandCases(benchmark::State& state)
{
    constexpr int kCases = bench::kTenThousandCases;
    const CaseFolder folder;
    bench::FillTenThousandCases(folder.folder());
    for (auto _ : state) {
        const std::vector<CaseListEntry> list = ListCases(folder.folder());
        if (list.size() != kCases || list.back().rows != 1 + (kCases - 1) % 40)
            state.SkipWithError("the list is not complete");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_ListTenThousandCases)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
