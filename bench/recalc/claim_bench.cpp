// The claim of a case on a chosen day: both ways over the whole history, with the limitation of
// each transaction and the relief sought.
// Run: build/bench/claim_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "recalc/claim.h"
#include "recalc/daynumber.h"
#include "recalc/reliefsought.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace rivola {
namespace {

// A loan of many years, one row a day (32,768 rows run from 1950 to 2039), given unsorted (newest
// first) as a case file may give it: a borrowing every tenth row in the first half, repayments
// between, so the balance later turns into an overpayment; a new transaction marked every
// `everyMarks` rows (0: none).
std::vector<T_RIREKI_REC> makeHistory(int rows, int everyMarks)
{
    std::vector<T_RIREKI_REC> history;
    history.reserve(static_cast<std::size_t>(rows));
    DayNumber day = DayNumberFromYmd(1950, 1, 5);
    for (int i = 0; i < rows; ++i, ++day) {
        const bool borrows = i % 10 == 0 && i < rows / 2;
        const std::int32_t mark = everyMarks > 0 && i > 0 && i % everyMarks == 0 ? 1 : 0;
        history.push_back(
            {day, i + 1, borrows ? 50000 + (i % 7) * 10000 : 0, borrows ? 0 : 9000 + (i % 5) * 500, 292000, mark});
    }
    return {history.rbegin(), history.rend()};
}

CaseAttributes conditions()
{
    CaseAttributes c;
    c.KEISAN_KIND = 1; // split at year ends: the costliest day count
    c.SYONITI_UMU = true;
    c.KABARAI_RIRITSU = 5;
    c.KABARAI_HOUTEI = 1;
    c.SEISAN_KIND = 0;
    c.RIRITSU = 29.2;
    c.BUNDAN = 1;
    c.SITTA_DAY = DayNumberFromYmd(2040, 1, 1);
    return c;
}

void BM_ClaimCase(benchmark::State& state)
{
    const std::vector<T_RIREKI_REC> history
        = makeHistory(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const CaseAttributes c = conditions();
    const DayNumber claimDay = DayNumberFromYmd(2040, 6, 1);
    for (auto _ : state) {
        const CaseClaim claim = ClaimCase(c, history, claimDay);
        std::string text = ReliefSoughtText(claim.chosen(), claimDay);
        benchmark::DoNotOptimize(text);
    }
}

// Rows, and a mark every so many rows (0: one transaction).
BENCHMARK(BM_ClaimCase)->Args({32768, 0})->Args({32768, 1000})->Args({32768, 10})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace rivola

BENCHMARK_MAIN();
