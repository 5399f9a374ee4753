// rivola-calc: the calculation engine on the command line. Each mode is one entry of the
// argument parser and one Run...Command function.
#include "tools/rivola-calc/tablecommand.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

enum class Mode { Help, Version, Table };

struct Invocation {
    Mode mode = Mode::Help;
    std::optional<rivola::ResultKind> table;
    QString casePath;
};

void printLine(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

QString usageText()
{
    return QStringLiteral(
        "Usage: rivola-calc CASE.json --table recalc|lender\n"
        "       rivola-calc --help | --version\n"
        "\n"
        "Prints the recalculation at the statutory ceiling rates (--table recalc, 11 columns) or the\n"
        "lender's calculation at the contract rates (--table lender, 9 columns) of the case in\n"
        "CASE.json as tab-separated lines: the header, then one line per history row. Warnings of the\n"
        "calculation go to standard error. Options and the file name may come in any order.\n"
        "Exit status: 0 done, 2 unusable arguments or case file.");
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
    }
    return 2;
}
