// The wizard with a history of 999 and of 32,768 rows: from the history page to the lender's
// table, from there to the recalculation, from there to the claim page, opening a stored case for
// reference, and the memory of the process with the longest case open on the recalculation page.
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "platform/os/ask.h"
#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalcui/casewizard.h"
#include "recalcui/claimpage.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace rivola;

// Answers every message as the cautious user, without a window.
class SilentAsker : public Asker {
public:
    AskAnswer ask(AskKind, const QString&, AskButtons) override { return AskAnswer::Ok; }
};

// The case number of the case with that many rows (a case number fits 16 bits).
int seqOf(int rows)
{
    return rows % 30000;
}

// A folder holding case number seqOf(rows) with that many monthly rows: a borrowing, then repayments.
const QString& folderWithCase(int rows)
{
    static QTemporaryDir dir;
    static std::map<int, bool> made;
    static const QString folder = [] {
        const QString path = dir.path() + QLatin1Char('/');
        EnsureTables(path);
        return path;
    }();
    if (!made[rows]) {
        CaseAttributes attributes;
        attributes.SEQ = seqOf(rows);
        attributes.GYOSYA_NAME = "サンプル信販";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 29.2;
        attributes.KABARAI_RIRITSU = 5;
        std::vector<T_RIREKI_REC> history;
        const DayNumber first = DayNumberFromYmd(1950, 1, 10);
        for (int i = 0; i < rows; ++i) {
            T_RIREKI_REC row;
            row.DATE = first + i; // daily rows keep 32,768 of them within the years the grid takes
            row.KARIIRE = i % 50 == 0 ? 300000 : 0;
            row.HENSAI = i % 50 == 0 ? 0 : 5000;
            row.RIRITSU = 292000;
            row.SEQNO = i;
            // A new transaction every few borrowings, so the claim page has separate ones to claim.
            row.KUGIRI = i > 0 && i % 200 == 0 ? 1 : 0;
            history.push_back(row);
        }
        SaveCase(folder, attributes, history);
        made[rows] = true;
    }
    return folder;
}

void reportError(const std::exception& error)
{
    throw error;
}

// The wizard opened for a change and led to the history page.
std::unique_ptr<CaseWizard> atHistoryPage(int rows)
{
    auto wizard = std::make_unique<CaseWizard>(seqOf(rows), WizardMode::Change, folderWithCase(rows), reportError);
    wizard->Open();
    for (int i = 0; i < 6 && wizard->currentPage()->objectName() != QStringLiteral("TabSheet4"); ++i)
        wizard->NextBtnClick();
    if (wizard->currentPage()->objectName() != QStringLiteral("TabSheet4"))
        throw std::runtime_error("not on the history page");
    return wizard;
}

void HistoryToLenderPage(benchmark::State& state)
{
    auto wizard = atHistoryPage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        wizard->NextBtnClick();
        state.PauseTiming();
        wizard->PriorBtnClick();
        state.ResumeTiming();
    }
}

void LenderToRecalcPage(benchmark::State& state)
{
    auto wizard = atHistoryPage(static_cast<int>(state.range(0)));
    wizard->NextBtnClick();
    for (auto _ : state) {
        wizard->NextBtnClick();
        state.PauseTiming();
        wizard->PriorBtnClick();
        state.ResumeTiming();
    }
}

// The claim page opened: the claim on today of both ways calculated and every widget filled.
// (The 32,768 daily rows run past today, so only the shorter case has a claim to show.)
void RecalcToClaimPage(benchmark::State& state)
{
    auto wizard = atHistoryPage(static_cast<int>(state.range(0)));
    wizard->NextBtnClick();
    wizard->NextBtnClick();
    for (auto _ : state) {
        wizard->NextBtnClick();
        state.PauseTiming();
        if (wizard->currentPage()->objectName() != QStringLiteral("ClaimPage") || !wizard->claimPage()->sheet()
            || wizard->claimPage()->sheet()->lines.empty())
            throw std::runtime_error("no claim shown on the claim page");
        wizard->PriorBtnClick();
        state.ResumeTiming();
    }
}

void OpenForReference(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    folderWithCase(rows);
    for (auto _ : state) {
        CaseWizard wizard(seqOf(rows), WizardMode::Reference, folderWithCase(rows), reportError);
        wizard.Open();
        benchmark::DoNotOptimize(wizard.currentPage());
    }
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Resident memory of the whole process (Qt included) with the 32,768-row case open for a change
// and shown on the recalculation page.
void MemoryOnRecalcPage(benchmark::State& state)
{
    long peak = 0;
    for (auto _ : state) {
        auto wizard = atHistoryPage(32768);
        wizard->NextBtnClick();
        wizard->NextBtnClick();
        peak = std::max(peak, residentKilobytes());
    }
    state.counters["RSS_MB"] = static_cast<double>(peak) / 1024.0;
}

BENCHMARK(HistoryToLenderPage)->Arg(999)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(LenderToRecalcPage)->Arg(999)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(RecalcToClaimPage)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenForReference)->Arg(999)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryOnRecalcPage)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetAppKey(AppKeyFor(QStringLiteral("1.0.0.0")));
    SilentAsker asker;
    SetAsker(&asker);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
