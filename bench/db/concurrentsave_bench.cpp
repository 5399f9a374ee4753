// Eight PCs saving at once: eight processes each save their own case over and over for a while,
// on a folder and on a database of a throw-away PostgreSQL server over its Unix socket, one after
// the other in one run. Afterwards every case must be whole (its rows all of the version its case
// row names) and the last version its process saved; no save may have been refused. Prints, per
// store, the saves per second and the slowest and median save.
//
//   build/bench/concurrentsave_bench [--processes N] [--seconds S] [--rows R]
//
// The program plays the savers itself: "--saver LOCATION SEQ ROWS SECONDS".
#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace rivola;

// Version v of case seq: START_KARI carries the version, every row carries it too, and the row
// count changes with it, so a case mixed from two saves shows.
CaseAttributes versionedAttributes(int seq, int version)
{
    CaseAttributes attributes;
    attributes.SEQ = seq;
    attributes.GYOSYA_NAME = "株式会社サンプル信販";
    attributes.NAME = "試験 花子";
    attributes.START_KARI = version;
    attributes.RIRITSU = 18.0;
    return attributes;
}

std::vector<T_RIREKI_REC> versionedHistory(int rows, int version)
{
    std::vector<T_RIREKI_REC> history;
    const int count = rows + version % 7;
    history.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        history.push_back(T_RIREKI_REC {40000 + i, i, version, i, 150000});
    return history;
}

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One saver: saves versions 1, 2, ... of its case until the time is up, then prints
// "saved LAST" (the last version saved) and one line "times" with every save's milliseconds, or "refused CODE TEXT"
// at the first save that fails.
int runSaver(const QString& location, int seq, int rows, int seconds)
{
    QElapsedTimer running;
    running.start();
    QByteArray times = "times";
    int version = 0;
    while (running.elapsed() < seconds * 1000LL) {
        ++version;
        QElapsedTimer saving;
        saving.start();
        try {
            SaveCase(location, versionedAttributes(seq, version), versionedHistory(rows, version));
        } catch (const EngineError& error) {
            say("refused " + QByteArray::number(error.code) + ' ' + error.message.toUtf8());
            return 1;
        }
        times += ' ' + QByteArray::number(saving.nsecsElapsed() / 1e6, 'f', 2);
    }
    say("saved " + QByteArray::number(version));
    say(times);
    return 0;
}

struct StoreResult {
    QString store;
    int saves = 0;
    double seconds = 0;
    double slowestMs = 0;
    double medianMs = 0;
    QStringList faults;
};

StoreResult runStore(const QString& store, const QString& location, int processes, int rows, int seconds)
{
    StoreResult result;
    result.store = store;
    {
        Database database(location);
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
    }
    std::vector<std::unique_ptr<QProcess>> savers;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < processes; ++i) {
        savers.push_back(std::make_unique<QProcess>());
        savers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        savers.back()->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--saver"), location, QString::number(i + 1), QString::number(rows),
                QString::number(seconds)});
    }
    std::vector<double> times;
    std::vector<int> lastVersions(static_cast<std::size_t>(processes), 0);
    for (int i = 0; i < processes; ++i) {
        QProcess& saver = *savers[static_cast<std::size_t>(i)];
        if (!saver.waitForFinished(seconds * 1000 + 120000)) {
            result.faults << QStringLiteral("saver %1 did not end").arg(i + 1);
            saver.kill();
            saver.waitForFinished();
            continue;
        }
        const QList<QByteArray> lines = saver.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("refused "))
                result.faults << QStringLiteral("saver %1: %2").arg(i + 1).arg(QString::fromUtf8(line));
            else if (line.startsWith("saved "))
                lastVersions[static_cast<std::size_t>(i)] = line.split(' ').value(1).toInt();
            else if (line.startsWith("times"))
                for (const QByteArray& time : line.split(' ').mid(1))
                    times.push_back(time.toDouble());
        }
    }
    result.seconds = wall.nsecsElapsed() / 1e9;
    result.saves = static_cast<int>(times.size());
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        result.slowestMs = times.back();
        result.medianMs = times[times.size() / 2];
    }

    // Every case whole, and the last version its process saved.
    for (int i = 0; i < processes; ++i) {
        const int seq = i + 1;
        const int version = lastVersions[static_cast<std::size_t>(i)];
        const std::optional<StoredCase> stored = LoadCase(location, seq);
        if (!stored) {
            result.faults << QStringLiteral("case %1 is missing").arg(seq);
            continue;
        }
        if (stored->attributes != versionedAttributes(seq, version)
            || stored->history != versionedHistory(rows, version))
            result.faults << QStringLiteral("case %1 is not whole version %2 (its case row says %3, %4 rows)")
                                 .arg(seq)
                                 .arg(version)
                                 .arg(stored->attributes.START_KARI)
                                 .arg(stored->history.size());
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("--saver"))
        return runSaver(args[1], args[2].toInt(), args[3].toInt(), args[4].toInt());

    int processes = 8;
    int seconds = 20;
    int rows = 1000;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--processes"))
            processes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
    }
    if (processes < 1 || seconds < 1 || rows < 1) {
        std::fprintf(stderr, "usage: concurrentsave_bench [--processes N] [--seconds S] [--rows R]\n");
        return 2;
    }

    QTemporaryDir folder;
    QString why;
    // The server as installed, with its default shared buffers.
    test::SetServerSharedBuffers(QStringLiteral("128MB"));
    const QString server = test::NewServerDatabase(&why);
    if (server.isEmpty()) {
        std::fprintf(stderr, "no server: %s\n", why.toUtf8().constData());
        return 1;
    }
    std::printf("%d processes, %d s each, cases of %d to %d history rows\n", processes, seconds, rows, rows + 6);
    std::vector<StoreResult> results;
    results.push_back(runStore(QStringLiteral("folder"), folder.path() + QLatin1Char('/'), processes, rows, seconds));
    results.push_back(runStore(QStringLiteral("server"), server, processes, rows, seconds));
    test::StopServer();

    bool whole = true;
    std::printf("%-8s %8s %10s %12s %12s\n", "store", "saves", "saves/s", "median ms", "slowest ms");
    for (const StoreResult& result : results) {
        std::printf("%-8s %8d %10.1f %12.1f %12.1f\n", result.store.toUtf8().constData(), result.saves,
            result.saves / result.seconds, result.medianMs, result.slowestMs);
        for (const QString& fault : result.faults) {
            std::printf("  %s\n", fault.toUtf8().constData());
            whole = false;
        }
    }
    std::printf(whole ? "every save whole, none refused\n" : "FAULTS above\n");
    return whole ? 0 : 1;
}
