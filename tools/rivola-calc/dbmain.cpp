// rivola-calc-db: the commands of rivola-calc that need Qt (the database commands, --statement,
// the claim summary of --claim … --pdf and --version), which rivola-calc starts in its place with its own file as the
// first argument and the command line it was given.
#include "platform/dbengine/databaselocation.h"
#include "tools/rivola-calc/arguments.h"
#include "tools/rivola-calc/backupcommand.h"
#include "tools/rivola-calc/claimpdfcommand.h"
#include "tools/rivola-calc/copycommand.h"
#include "tools/rivola-calc/dbcommand.h"
#include "tools/rivola-calc/output.h"
#include "tools/rivola-calc/statementcommand.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <string>
#include <vector>

namespace {

int run(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    rivola::Invocation invocation;
    if (const auto problem = rivola::ParseArguments(arguments, invocation)) {
        rivola::PrintError(*problem + " (see --help)");
        return 2;
    }
    const auto text = [](const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); };
    if (invocation.mode == rivola::CalcMode::Statement) {
        // Fonts need the graphical side of Qt; a command never shows a window, so no display is used.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QGuiApplication app(argc, argv);
        return rivola::RunStatementCommand(
            invocation.casePath, text(invocation.statementPath), invocation.westernDates);
    }
    if (invocation.mode == rivola::CalcMode::ClaimPdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QGuiApplication app(argc, argv);
        return rivola::RunClaimPdfCommand(invocation.casePath, *invocation.claimDay, text(*invocation.claimPdf));
    }
    const QCoreApplication app(argc, argv);
    // A server's address is used and named without a password (libpq's own files give it).
    const auto database = [&](const std::string& bytes) {
        const QString given = text(bytes);
        return rivola::DatabaseLocation::isServerAddress(given) ? rivola::DatabaseLocation::fromText(given).address()
                                                                : given;
    };
    const QString db = database(invocation.databaseFolder);
    // The case commands and the backup use the database as the program does: not while a restore
    // holds it, and only once a restore that was cut off has been finished or undone.
    const bool usesCases = invocation.mode == rivola::CalcMode::Save || invocation.mode == rivola::CalcMode::Load
        || invocation.mode == rivola::CalcMode::List || invocation.mode == rivola::CalcMode::Duplicate
        || invocation.mode == rivola::CalcMode::Backup || invocation.mode == rivola::CalcMode::CopyTo;
    if (usesCases && !rivola::UseDatabaseAsTheProgramDoes(db))
        return 1;
    switch (invocation.mode) {
    case rivola::CalcMode::Version: {
        const QString line
            = QStringLiteral("rivola-calc ") + rivola::FileVersionText(text(argv[0])) + QLatin1Char('\n');
        return rivola::PrintResult(line.toStdString());
    }
    case rivola::CalcMode::Save:
        return rivola::RunSaveCommand(db, invocation.casePath, invocation.seq);
    case rivola::CalcMode::Load:
        return rivola::RunLoadCommand(db, *invocation.load);
    case rivola::CalcMode::Duplicate:
        return rivola::RunDuplicateCommand(db, *invocation.duplicate);
    case rivola::CalcMode::HistoryFrom:
        return rivola::RunHistoryFromCommand(text(invocation.historyFrom), invocation.rate);
    case rivola::CalcMode::List:
        return rivola::RunListCommand(db);
    case rivola::CalcMode::Backup:
        return rivola::RunBackupCommand(db, text(invocation.backupTarget));
    case rivola::CalcMode::Restore:
        return rivola::RunRestoreCommand(db, text(invocation.restoreSource));
    case rivola::CalcMode::CopyTo:
        return rivola::RunCopyCommand(db, database(invocation.copyTarget), invocation.replace);
    default:
        rivola::PrintError(
            "only the database commands, --history-from, --statement and --version run here (see rivola-calc --help)");
        return 2;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    return rivola::RunToolMain(run, argc, argv);
}
