// The statement with long histories: the whole statement to PDF, opening the preview, and stepping
// to a far page. Peak memory of the process is reported as the counter peak_MB; run one benchmark
// per process (--benchmark_filter) to read a figure of its own.
#include "recalc/calculatehistory.h"
#include "recalc/daynumber.h"
#include "recalc/rirekilist.h"
#include "statement/pageimages.h"
#include "statement/statementpdf.h"
#include "util/printpreviewdialog.h"

#include <QApplication>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <memory>

namespace {

using namespace rivola;

// rows daily repayments after one borrowing, recalculated once per size.
struct History {
    RirekiList list;
    ResultTable table {ResultKind::Recalc};
    StatementValues values;
};

const History& history(int rows)
{
    static std::map<int, std::unique_ptr<History>> made;
    auto& slot = made[rows];
    if (!slot) {
        slot = std::make_unique<History>();
        const DayNumber first = DayNumberFromYmd(1990, 1, 1);
        for (int i = 0; i < rows; ++i) {
            T_RIREKI_REC row;
            row.DATE = first + i;
            row.SEQNO = i + 1;
            row.KARIIRE = i == 0 ? 2000000 : (i % 30 == 0 ? 30000 : 0);
            row.HENSAI = i == 0 ? 0 : 1000;
            row.RIRITSU = 292000;
            slot->list.add(row);
        }
        CaseAttributes conditions;
        conditions.SYONITI_UMU = false;
        conditions.KABARAI_RIRITSU = 5.0;
        conditions.START_DAY = first - 31;
        conditions.START_KARI = 100000;
        CalculateHistory(slot->table, slot->list, conditions, false, {});
        StatementValues& v = slot->values;
        v.creditor = QStringLiteral("サンプル信販株式会社");
        v.debtor = QStringLiteral("山田太郎");
        v.remarks = QStringLiteral("ベンチマーク用の備考");
        v.hasStart = true;
        v.startDateText = QStringLiteral("平成元年12月01日");
        v.openingBalance = 100000;
        v.table = &slot->table;
        v.rowCount = rows;
    }
    return *slot;
}

void reportPeak(benchmark::State& state)
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StatementPdf(benchmark::State& state)
{
    const History& h = history(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state) {
        const QString problem = WriteStatementPdf(h.values, folder.filePath(QStringLiteral("statement.pdf")));
        if (!problem.isEmpty())
            state.SkipWithError(problem.toStdString().c_str());
    }
    reportPeak(state);
}
BENCHMARK(BM_StatementPdf)->Arg(1000)->Arg(32768)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the values to the preview on screen with its first page shown.
void BM_PreviewOpen(benchmark::State& state)
{
    const History& h = history(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        StatementPageImages pages(h.values);
        PrintPreviewDialog preview(nullptr);
        preview.setDocument(&pages, QSize(236, 339), QSize(472, 678));
        preview.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(preview.shownPicture().constBits());
    }
    reportPeak(state);
}
BENCHMARK(BM_PreviewOpen)->Arg(1000)->Arg(32768)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of the page spin box to a page not shown before (the far end and back).
void BM_PreviewStep(benchmark::State& state)
{
    const History& h = history(32768);
    StatementPageImages pages(h.values);
    PrintPreviewDialog preview(nullptr);
    preview.setDocument(&pages, QSize(236, 339), QSize(472, 678));
    preview.show();
    auto* spin = preview.findChild<QSpinBox*>(QStringLiteral("PageSpin"));
    int page = 1;
    for (auto _ : state) {
        page = page == pages.pageCount() - 10 ? 11 : pages.pageCount() - 10 + (page % 7);
        spin->setValue(page);
        QApplication::processEvents();
    }
    reportPeak(state);
}
BENCHMARK(BM_PreviewStep)->Unit(benchmark::kMillisecond)->Iterations(20);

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
