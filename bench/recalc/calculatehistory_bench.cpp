// The two walks over long histories: the figures alone, and the figures with every display text.
// Run: build/bench/recalc_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "recalc/calculatehistory.h"
#include "recalc/daynumber.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Bytes the allocator holds in use (heap and mapped blocks), to show how memory grows with the rows.
std::size_t bytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

namespace rivola {
namespace {

// A loan of many years: a borrowing every tenth row, repayments between, one row a day (32,768 rows
// run from 1950 to 2039), so periods cross year ends and leap days and the balance later turns
// into an overpayment.
RirekiList makeHistory(int rows)
{
    RirekiList list;
    DayNumber day = DayNumberFromYmd(1950, 1, 5);
    for (int i = 0; i < rows; ++i, ++day) {
        const bool borrows = i % 10 == 0 && i < rows / 2;
        list.add({day, i + 1, borrows ? 50000 + (i % 7) * 10000 : 0, borrows ? 0 : 9000 + (i % 5) * 500, 292000});
    }
    return list;
}

CaseAttributes conditions()
{
    CaseAttributes c;
    c.KEISAN_KIND = 1; // split at year ends: the costliest day count
    c.SYONITI_UMU = true;
    c.KABARAI_RIRITSU = 5;
    c.SEISAN_KIND = 0;
    c.RIRITSU = 29.2;
    return c;
}

void BM_WalkHistoryFigures(benchmark::State& state)
{
    RirekiList list = makeHistory(static_cast<int>(state.range(0)));
    const CaseAttributes c = conditions();
    for (auto _ : state) {
        std::int64_t finalBalance = 0;
        WalkHistory(ResultKind::Recalc, list, c, {}, [&](const WalkLine& line) { finalBalance = line.balance; });
        benchmark::DoNotOptimize(finalBalance);
    }
}

// The wizard keeps its result tables between walks; the first walk into a new table grows it, and
// its allocations show the memory a history takes.
void runWithTexts(benchmark::State& state, ResultKind kind)
{
    RirekiList list = makeHistory(static_cast<int>(state.range(0)));
    const CaseAttributes c = conditions();
    const std::size_t before = bytesInUse();
    ResultTable table(kind);
    CalculateHistory(table, list, c, false, {});
    state.counters["table_bytes_per_row"]
        = static_cast<double>(bytesInUse() - before) / static_cast<double>(state.range(0));
    for (auto _ : state) {
        CalculateHistory(table, list, c, false, {});
        benchmark::DoNotOptimize(&table);
    }
}

void BM_CalculateHistoryWithTexts(benchmark::State& state)
{
    runWithTexts(state, ResultKind::Recalc);
}

void BM_LenderWithTexts(benchmark::State& state)
{
    runWithTexts(state, ResultKind::Lender);
}

BENCHMARK(BM_WalkHistoryFigures)->Arg(1000)->Arg(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculateHistoryWithTexts)->Arg(1000)->Arg(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LenderWithTexts)->Arg(1000)->Arg(32768)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace rivola

BENCHMARK_MAIN();
