// Deleting cases from the case list of a folder of 10,000 cases (about 205,000 history rows): the
// time from the press of "削除" to the list without them. The argument selects every n-th line: 1
// deletes all 10,000 cases, 2 every other one (5,000 separate lines).
#include "bench/support/casefolders.h"
#include "db/location.h"
#include "platform/os/ask.h"
#include "shell/caselistwindow.h"
#include "shell/databasecasestore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace rivola;

// Confirms every question, as the user who presses OK.
class ConfirmingAsker : public Asker {
public:
    AskAnswer ask(AskKind, const QString&, AskButtons) override { return AskAnswer::Ok; }
};

const QStringList kTableFiles = {QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")};

void BM_DeleteCasesFromTheList(benchmark::State& state)
{
    ConfirmingAsker asker;
    Asker* previous = SetAsker(&asker);
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        for (const QString& file : kTableFiles)
            QFile::copy(bench::TenThousandCaseFolder() + file, folder + file);
        SetDatabaseFolder(folder);
        DatabaseCaseStore store;
        CaseListWindow window(store, [&state](const std::exception& error) { state.SkipWithError(error.what()); });
        window.show();
        if (window.listView()->rowCount() != bench::kTenThousandCases) {
            state.SkipWithError("the list is not complete");
            break;
        }
        const int every = static_cast<int>(state.range(0));
        QTableWidget* list = window.listView();
        if (every == 1) {
            list->selectAll();
        } else {
            QItemSelection lines;
            for (int row = 0; row < list->rowCount(); row += every)
                lines.select(list->model()->index(row, 0), list->model()->index(row, 0));
            list->selectionModel()->select(lines, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        auto* deleteButton = window.findChild<QPushButton*>(QStringLiteral("DelBtn1"));

        QElapsedTimer clock;
        clock.start();
        deleteButton->click();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);

        if (list->rowCount() != bench::kTenThousandCases - (bench::kTenThousandCases + every - 1) / every)
            state.SkipWithError("the list does not hold what is left");
    }
    SetAsker(previous);
}
BENCHMARK(BM_DeleteCasesFromTheList)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
