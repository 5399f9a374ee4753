// A second process for the database tests. Commands:
//   save-loop FOLDER SEQ ROWS TIMES  saves versions 1..TIMES of case SEQ; prints "ok SAVED BUSY"
//   save-forever FOLDER SEQ ROWS      saves versions 1, 2, ... printing "begin V" and "done V"
//   save-until-error FOLDER SEQ ROWS  as save-forever, until a save fails: prints "code N TEXT"
//   ensure FOLDER                     runs EnsureTables; prints "ok" or "code N"
//   save FOLDER SEQ                   saves a small case; prints "ok" or "code N"
//   save-version FOLDER SEQ VERSION   saves version VERSION of case SEQ; prints "ok" or "code N"
//   delete FOLDER SEQ                 deletes case SEQ; prints "ok" or "code N"
//   save-new-when FOLDER VERSION GO   prints "ready", waits until the file GO exists, then saves
//                                     version VERSION as a new case; prints "number N"
//   convert-stop FOLDER STEP          runs EnsureTables and ends the process at once, as a crash
//                                     would, after the given step of a case table conversion
//   open FOLDER TABLE                 opens a table and reads its first row; prints "ok" or "code N"
//   start PROGRAMFOLDER WAITMS        runs the database start-up of a program in that folder, looking
//                                     at another PC's lock every WAITMS; prints each message shown
//                                     as "ask TEXT", then "ok", "ended" or "code N"
//   duplicate-paused FOLDER SEQ       duplicates case SEQ; prints "numbered N" once it has the new
//                                     number, waits for a line on standard input before writing,
//                                     then prints "ok" or "code N"
// With --unprivileged first, a process running as root gives up its rights before the command, so
// file permissions apply to it as to a user.
#include "db/caseduplication.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "db/startdatabase.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/ask.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int reportedCall(const std::function<void()>& call)
{
    try {
        call();
        say(QStringLiteral("ok"));
    } catch (const rivola::EngineError& error) {
        say(QStringLiteral("code %1 %2").arg(error.code).arg(error.message));
    } catch (const rivola::DataAccessError& error) {
        say(QStringLiteral("data %1").arg(error.message));
    }
    return 0;
}

// Prints every message instead of showing it, answering with the first button.
class PrintingAsker : public rivola::Asker {
public:
    rivola::AskAnswer ask(rivola::AskKind, const QString& text, rivola::AskButtons buttons) override
    {
        QString line = text;
        say(QStringLiteral("ask ") + line.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")));
        return buttons == rivola::AskButtons::Ok || buttons == rivola::AskButtons::OkCancel ? rivola::AskAnswer::Ok
                                                                                            : rivola::AskAnswer::Yes;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--unprivileged")) {
        args.removeFirst();
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            say(QStringLiteral("cannot drop privileges"));
            return 3;
        }
    }
    if (args.size() < 2)
        return 2;
    const QString command = args[0];
    const QString folder = args[1];
    rivola::SetAppKey(rivola::AppKeyFor(QStringLiteral("1.0.0.0")));

    if (command == QLatin1String("save-loop") && args.size() == 5) {
        const int seq = args[2].toInt();
        const int rows = args[3].toInt();
        const int times = args[4].toInt();
        int saved = 0;
        int busy = 0;
        for (int version = 1; version <= times; ++version) {
            try {
                rivola::SaveCase(folder, rivola::test::VersionedAttributes(seq, version),
                    rivola::test::VersionedHistory(rows, version));
                ++saved;
            } catch (const rivola::EngineError& error) {
                if (error.code != rivola::EngineCode::SharingViolation) {
                    say(QStringLiteral("error %1 %2").arg(error.code).arg(error.message));
                    return 1;
                }
                ++busy;
            }
        }
        say(QStringLiteral("ok %1 %2").arg(saved).arg(busy));
        return 0;
    }
    if (command == QLatin1String("save-forever") && args.size() == 4) {
        const int seq = args[2].toInt();
        const int rows = args[3].toInt();
        for (int version = 1;; ++version) {
            say(QStringLiteral("begin %1").arg(version));
            rivola::SaveCase(
                folder, rivola::test::VersionedAttributes(seq, version), rivola::test::VersionedHistory(rows, version));
            say(QStringLiteral("done %1").arg(version));
        }
    }
    if (command == QLatin1String("save-until-error") && args.size() == 4) {
        const int seq = args[2].toInt();
        const int rows = args[3].toInt();
        for (int version = 1;; ++version) {
            say(QStringLiteral("begin %1").arg(version));
            try {
                rivola::SaveCase(folder, rivola::test::VersionedAttributes(seq, version),
                    rivola::test::VersionedHistory(rows, version));
            } catch (const rivola::EngineError& error) {
                say(QStringLiteral("code %1 %2").arg(error.code).arg(error.message));
                return 0;
            }
            say(QStringLiteral("done %1").arg(version));
        }
    }
    if (command == QLatin1String("start") && args.size() == 3) {
        PrintingAsker asker;
        rivola::SetAsker(&asker);
        rivola::StartOptions options;
        options.programFolder = folder;
        options.lockWaitMs = args[2].toInt();
        try {
            say(rivola::StartDatabase(options) ? QStringLiteral("ok") : QStringLiteral("ended"));
        } catch (const rivola::EngineError& error) {
            say(QStringLiteral("code %1 %2").arg(error.code).arg(error.message));
        } catch (const std::exception& error) {
            say(QStringLiteral("error ") + QString::fromUtf8(error.what()));
        }
        rivola::SetAsker(nullptr);
        return 0;
    }
    if (command == QLatin1String("ensure"))
        return reportedCall([&] { rivola::EnsureTables(folder); });
    if (command == QLatin1String("convert-stop") && args.size() == 3) {
        const int stop = args[2].toInt();
        rivola::EnsureTables(folder, [&](rivola::ConversionStep step) {
            if (static_cast<int>(step) == stop) {
                say(QStringLiteral("stopped"));
                std::_Exit(0);
            }
        });
        say(QStringLiteral("not stopped"));
        return 1;
    }
    if (command == QLatin1String("open") && args.size() == 3) {
        return reportedCall([&] {
            rivola::Database database(folder);
            rivola::Table table(database, args[2]);
            table.open();
            table.first();
        });
    }
    if (command == QLatin1String("duplicate-paused") && args.size() == 3) {
        return reportedCall([&] {
            rivola::DuplicateCase(folder, args[2].toInt(), [](std::int32_t newSeq) {
                say(QStringLiteral("numbered %1").arg(newSeq));
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    std::exit(4);
            });
        });
    }
    if (command == QLatin1String("save-version") && args.size() == 4) {
        return reportedCall([&] {
            rivola::SaveCase(folder, rivola::test::VersionedAttributes(args[2].toInt(), args[3].toInt()),
                rivola::test::VersionedHistory(3, args[3].toInt()));
        });
    }
    if (command == QLatin1String("delete") && args.size() == 3)
        return reportedCall([&] { rivola::DeleteCase(folder, args[2].toInt()); });
    if (command == QLatin1String("save-new-when") && args.size() == 4) {
        say(QStringLiteral("ready"));
        // Both processes of a test start first and save together, as two PCs pressing 完了 at once.
        while (!QFileInfo::exists(args[3]))
            QThread::usleep(200);
        const int version = args[2].toInt();
        const std::int32_t number = rivola::SaveNewCase(
            folder, rivola::test::VersionedAttributes(0, version), rivola::test::VersionedHistory(3, version));
        say(QStringLiteral("number %1").arg(number));
        return 0;
    }
    if (command == QLatin1String("save") && args.size() == 3) {
        return reportedCall([&] {
            rivola::SaveCase(
                folder, rivola::test::VersionedAttributes(args[2].toInt(), 1), rivola::test::VersionedHistory(3, 1));
        });
    }
    return 2;
}
