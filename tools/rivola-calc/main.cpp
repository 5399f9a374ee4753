// rivola-calc: the calculation engine on the command line. Each mode is one entry of the
// argument parser and one Run...Command function.
#include "tools/rivola-calc/dbcommand.h"
#include "tools/rivola-calc/output.h"
#include "tools/rivola-calc/tablecommand.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QStringList>

#include <new>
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

// A line on standard output; returns the exit status.
int printLine(const QString& text)
{
    const std::string failure = rivola::WriteToStandardOutput((text + QLatin1Char('\n')).toStdString());
    if (failure.empty())
        return 0;
    rivola::PrintError("cannot write to standard output: " + failure);
    return 1;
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
        "number, creditor, debtor, history rows, separated by tabs. In the names of --list a backslash,\n"
        "tab, line feed, carriage return or other control character is written as \\\\, \\t, \\n, \\r or\n"
        "\\xHH (two hex digits), so each case is one line of exactly four fields.\n"
        "\n"
        "A case file is UTF-8 JSON of at most 64 MB; each key at most once per object; dates\n"
        "\"YYYY-MM-DD\"; rates 0 to 99.999; amounts whole yen 0 to 2147483647; names and remarks\n"
        "without control characters.\n"
        "Exit status: 0 done; 1 the database failed, or standard output could not be written (after\n"
        "--save the case is then stored all the same, and standard error says which case); 2 unusable\n"
        "arguments or case file, or a case that cannot be calculated: one message on standard error,\n"
        "nothing on standard output, nothing stored.");
}

// Fills the invocation, or returns the message for a command line that cannot be used.
std::optional<QString> parseArguments(const QStringList& arguments, Invocation& invocation)
{
    bool help = false;
    bool version = false;
    static const QStringList knownOptions {QStringLiteral("--help"), QStringLiteral("--version"),
        QStringLiteral("--table"), QStringLiteral("--db"), QStringLiteral("--seq"), QStringLiteral("--load"),
        QStringLiteral("--save"), QStringLiteral("--list")};
    QStringList given; // each option at most once
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool option = argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        const QString name = argument.startsWith(QLatin1String("--table=")) ? QStringLiteral("--table") : argument;
        if (knownOptions.contains(name)) {
            if (given.contains(name))
                return QStringLiteral("%1 given twice").arg(name);
            given << name;
        }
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
        } else if (option) {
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
    if (invocation.seq)
        return QStringLiteral("--seq goes with --db FOLDER --save");
    if (!invocation.table)
        return QStringLiteral("no command given: --table recalc or --table lender");
    if (invocation.casePath.isEmpty())
        return QStringLiteral("no case file given");
    invocation.mode = Mode::Table;
    return std::nullopt;
}

int run(int argc, char* argv[])
{
    // The table command needs no application object: without one it starts sooner.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Invocation invocation;
    if (const auto problem = parseArguments(arguments, invocation)) {
        rivola::PrintError(QStringLiteral("%1 (see --help)").arg(*problem).toStdString());
        return 2;
    }
    std::optional<QCoreApplication> app;
    if (invocation.mode != Mode::Table && invocation.mode != Mode::Help)
        app.emplace(argc, argv);
    switch (invocation.mode) {
    case Mode::Help:
        return printLine(usageText());
    case Mode::Version:
        return printLine(
            QStringLiteral("rivola-calc ") + rivola::FileVersionText(QCoreApplication::applicationFilePath()));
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

} // namespace

int main(int argc, char* argv[])
{
    rivola::ReportOutputFailuresAsErrors();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        rivola::PrintError("not enough memory to hold the input");
        return 2;
    }
}
