// Reading a pasted history of 32,768 lines in the forms spreadsheets and PDF tables give.
// Run: build/bench/historylines_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "recalc/daynumber.h"
#include "recalc/era.h"
#include "recalc/historylines.h"

#include <benchmark/benchmark.h>

#include <string>

namespace rivola {
namespace {

// Mixed forms: Western and era dates, grouped amounts with yen signs, rates with and without "%".
std::string pastedHistory(int lines)
{
    std::string text = "取引日\t借入\t返済\t利率\n";
    DayNumber day = DayNumberFromYmd(1990, 1, 5);
    for (int i = 0; i < lines; ++i, ++day) {
        const YearMonthDay ymd = YmdFromDayNumber(day);
        const std::string date = i % 2 == 0
            ? std::to_string(ymd.year) + "/" + std::to_string(ymd.month) + "/" + std::to_string(ymd.day)
            : std::string(1, EraOf(day)->letter) + std::to_string(ymd.year - EraOf(day)->startYear + 1) + "."
                + std::to_string(ymd.month) + "." + std::to_string(ymd.day);
        const bool borrows = i % 10 == 0;
        text += date + (borrows ? "\t¥50,000\t\t29.2%\n" : "\t\t12,000円\t\n");
    }
    return text;
}

void BM_ReadHistoryLines(benchmark::State& state)
{
    const std::string text = pastedHistory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const HistoryLines read = ReadHistoryLines(text);
        if (!read.refused.empty())
            state.SkipWithError("a generated line was refused");
        benchmark::DoNotOptimize(read.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadHistoryLines)->Arg(300)->Arg(32768)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace rivola

BENCHMARK_MAIN();
