// rivola-calc: the calculation engine on the command line. Each mode is one entry of the
// argument parser and one Run...Command function.
#include "tools/rivola-calc/dbcommand.h"
#include "tools/rivola-calc/tablecommand.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

enum class Mode { Help, Version, Table, Save, Load, List };

struct Invocation {
    Mode mode = Mode::Help;
    std::optional<rivola::ResultKind> table;
    QString casePath;
    QString databaseFolder;
    bool save = false;
    bool list = false;
    std::optional<int> seq; // --seq N
    std::optional<int> load; // --load N
};

// A case number given on the command line: a whole number in 32-bit range.
std::optional<int> caseNumber(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void printLine(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

QString usageText()
{
    return QStringLiteral(
        "Usage: rivola-calc CASE.json --table recalc|lender\n"
        "       rivola-calc --db FOLDER --save CASE.json [--seq N]\n"
        "       rivola-calc --db FOLDER --load N\n"
        "       rivola-calc --db FOLDER --list\n"
        "       rivola-calc --help | --version\n"
        "\n"
        "Prints the recalculation at the statutory ceiling rates (--table recalc, 11 columns) or the\n"
        "lender's calculation at the contract rates (--table lender, 9 columns) of the case in\n"
        "CASE.json as tab-separated lines: the header, then one line per history row. Warnings of the\n"
        "calculation go to standard error. Options and the file name may come in any order.\n"
        "\n"
        "With --db, works on the cases of a database folder that holds the case tables: --save stores\n"
        "the case file as case N (or as a new case numbered after the last one) and prints its number,\n"
        "whole or not at all; --load prints case N as a case file; --list prints one line per case:\n"
        "number, creditor, debtor, history rows, separated by tabs.\n"
        "Exit status: 0 done, 1 the database failed, 2 unusable arguments or case file.");
}

// Fills the invocation, or returns the message for a command line that cannot be used.
std::optional<QString> parseArguments(const QStringList& arguments, Invocation& invocation)
{
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--table") || argument.startsWith(QLatin1String("--table="))) {
            QString value;
            if (argument.startsWith(QLatin1String("--table="))) {
                value = argument.mid(8);
            } else {
                if (i + 1 == arguments.size())
                    return QStringLiteral("--table needs a value: recalc or lender");
                value = arguments.at(++i);
            }
            if (value == QLatin1String("recalc"))
                invocation.table = rivola::ResultKind::Recalc;
            else if (value == QLatin1String("lender"))
                invocation.table = rivola::ResultKind::Lender;
            else
                return QStringLiteral("unknown table \"%1\" (recalc or lender)").arg(value);
        } else if (argument == QLatin1String("--db") || argument == QLatin1String("--seq")
            || argument == QLatin1String("--load")) {
            if (i + 1 == arguments.size())
                return QStringLiteral("%1 needs a value").arg(argument);
            const QString value = arguments.at(++i);
            if (argument == QLatin1String("--db")) {
                invocation.databaseFolder = value;
                continue;
            }
            const std::optional<int> number = caseNumber(value);
            if (!number)
                return QStringLiteral("%1: not a case number \"%2\"").arg(argument, value);
            (argument == QLatin1String("--seq") ? invocation.seq : invocation.load) = number;
        } else if (argument == QLatin1String("--save")) {
            invocation.save = true;
        } else if (argument == QLatin1String("--list")) {
            invocation.list = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return QStringLiteral("unknown option \"%1\"").arg(argument);
        } else if (!invocation.casePath.isEmpty()) {
            return QStringLiteral("more than one case file given");
        } else {
            invocation.casePath = argument;
        }
    }
    if (help) {
        invocation.mode = Mode::Help;
        return std::nullopt;
    }
    if (version) {
        invocation.mode = Mode::Version;
        return std::nullopt;
    }
    const int dbCommands = (invocation.save ? 1 : 0) + (invocation.load ? 1 : 0) + (invocation.list ? 1 : 0);
    if (!invocation.databaseFolder.isEmpty() || dbCommands > 0) {
        if (invocation.databaseFolder.isEmpty())
            return QStringLiteral("--save, --load and --list need --db FOLDER");
        if (dbCommands != 1 || invocation.table)
            return QStringLiteral("--db takes exactly one of --save, --load or --list");
        if (invocation.seq && !invocation.save)
            return QStringLiteral("--seq goes with --save");
        if (invocation.save && invocation.casePath.isEmpty())
            return QStringLiteral("no case file given");
        if (!invocation.save && !invocation.casePath.isEmpty())
            return QStringLiteral("a case file goes with --save only");
        invocation.mode = invocation.save ? Mode::Save : invocation.load ? Mode::Load : Mode::List;
        return std::nullopt;
    }
    if (!invocation.table)
        return QStringLiteral("no command given: --table recalc or --table lender");
    if (invocation.casePath.isEmpty())
        return QStringLiteral("no case file given");
    invocation.mode = Mode::Table;
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Invocation invocation;
    if (const auto problem = parseArguments(QCoreApplication::arguments().mid(1), invocation)) {
        printLine(stderr, QStringLiteral("rivola-calc: %1 (see --help)").arg(*problem));
        return 2;
    }
    switch (invocation.mode) {
    case Mode::Help:
        printLine(stdout, usageText());
        return 0;
    case Mode::Version:
        printLine(
            stdout, QStringLiteral("rivola-calc ") + rivola::FileVersionText(QCoreApplication::applicationFilePath()));
        return 0;
    case Mode::Table:
        return rivola::RunTableCommand(invocation.casePath, *invocation.table);
    case Mode::Save:
        return rivola::RunSaveCommand(invocation.databaseFolder, invocation.casePath, invocation.seq);
    case Mode::Load:
        return rivola::RunLoadCommand(invocation.databaseFolder, *invocation.load);
    case Mode::List:
        return rivola::RunListCommand(invocation.databaseFolder);
    }
    return 2;
}
