// rivola-calc-db: the database commands and --version of rivola-calc, which starts this program in
// its place with its own file as the first argument and the command line it was given.
#include "tools/rivola-calc/arguments.h"
#include "tools/rivola-calc/dbcommand.h"
#include "tools/rivola-calc/output.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QFile>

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
    const QCoreApplication app(argc, argv);
    const auto text = [](const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); };
    switch (invocation.mode) {
    case rivola::CalcMode::Version: {
        const QString line
            = QStringLiteral("rivola-calc ") + rivola::FileVersionText(text(argv[0])) + QLatin1Char('\n');
        const std::string failure = rivola::WriteToStandardOutput(line.toStdString());
        if (failure.empty())
            return 0;
        rivola::PrintError("cannot write to standard output: " + failure);
        return 1;
    }
    case rivola::CalcMode::Save:
        return rivola::RunSaveCommand(text(invocation.databaseFolder), invocation.casePath, invocation.seq);
    case rivola::CalcMode::Load:
        return rivola::RunLoadCommand(text(invocation.databaseFolder), *invocation.load);
    case rivola::CalcMode::Duplicate:
        return rivola::RunDuplicateCommand(text(invocation.databaseFolder), *invocation.duplicate);
    case rivola::CalcMode::List:
        return rivola::RunListCommand(text(invocation.databaseFolder));
    default:
        rivola::PrintError("only the database commands and --version run here (see rivola-calc --help)");
        return 2;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    return rivola::RunToolMain(run, argc, argv);
}
