// A pasted history of 32,768 lines read and shown in the preview of the import: the text as the
// clipboard gives it, the lines read, the rows given their rates, the dialog built and painted.
// Run: QT_QPA_PLATFORM=offscreen build/bench/historyimport_bench --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include "recalc/daynumber.h"
#include "recalc/historylines.h"
#include "recalcui/historyimport.h"

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

using namespace rivola;

// Daily lines from 1990 with grouped amounts, yen signs and rates here and there; every thousandth
// line cannot be read, so the refused list is shown too.
QString pastedHistory(int lines)
{
    QString text = QStringLiteral("取引日\t借入\t返済\t利率\n");
    DayNumber day = DayNumberFromYmd(1990, 1, 5);
    for (int i = 0; i < lines; ++i, ++day) {
        const YearMonthDay ymd = YmdFromDayNumber(day);
        text += QStringLiteral("%1/%2/%3").arg(ymd.year).arg(ymd.month).arg(i % 1000 == 999 ? 32 : ymd.day);
        text += i % 10 == 0 ? QStringLiteral("\t¥50,000\t\t29.2%\n") : QStringLiteral("\t\t12,000円\t\n");
    }
    return text;
}

void ReadAndShowPreview(benchmark::State& state)
{
    const QString text = pastedHistory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const HistoryLines read = ReadHistoryLines(text.toStdString());
        const std::vector<T_RIREKI_REC> rows = HistoryRowsFromLines(read.rows, 180000, 1);
        HistoryImportDialog dialog(rows, read.rows, read.refused);
        dialog.show();
        QApplication::processEvents();
        dialog.repaint();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(ReadAndShowPreview)->Arg(300)->Arg(32768)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
