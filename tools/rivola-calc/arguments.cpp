#include "tools/rivola-calc/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace rivola {
namespace {

// A case number given on the command line: a whole number in 32-bit range.
std::optional<int> caseNumber(const std::string& text)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::string UsageText()
{
    return std::string(
        "Usage: rivola-calc CASE.json --table recalc|lender [--csv]\n"
        "       rivola-calc CASE.json --statement OUT.pdf [--western-dates]\n"
        "       rivola-calc --db DB --save CASE.json [--seq N]\n"
        "       rivola-calc --db DB --load N\n"
        "       rivola-calc --db DB --list\n"
        "       rivola-calc --db DB --duplicate N\n"
        "       rivola-calc --db DB --backup OUT.lzh|OUT.cab|OUTFOLDER\n"
        "       rivola-calc --db DB --restore ARCHIVE|BACKUPFOLDER\n"
        "       rivola-calc --db DB --copy-to TARGET [--replace]\n"
        "       rivola-calc --holidays FROM TO\n"
        "       rivola-calc --history-from FILE [--rate R]\n"
        "       rivola-calc CASE.json --claim YYYY-MM-DD [--pdf OUT.pdf]\n"
        "       rivola-calc --court-fee AMOUNT\n"
        "       rivola-calc --help | --version\n"
        "\n"
        "Prints the recalculation at the statutory ceiling rates (--table recalc, 11 columns) or the\n"
        "lender's calculation at the contract rates (--table lender, 9 columns) of the case in\n"
        "CASE.json as tab-separated lines: the header, then one line per history row. Warnings of the\n"
        "calculation go to standard error. Options and the file name may come in any order. With --csv\n"
        "the same cells are written as CSV (UTF-8, fields quoted where needed, lines ending in CR LF).\n"
        "\n"
        "--history-from prints a case file built from a lender's transaction history in FILE (CSV, TSV or\n"
        "text, UTF-8 or Shift-JIS): one line per row, a date, a borrowing, a repayment and optionally a\n"
        "rate in percent. A row without a rate takes the one of the row before; the first takes R, which\n"
        "is also the case's contract rate (without --rate, the first line must give a rate). A rate of 0\n"
        "is refused. In CSV an amount with thousands separators is quoted (\"12,000\"): a line whose\n"
        "unquoted cells may be one such amount (2006/3/10,,12,000) reads two ways and is refused. Each\n"
        "line that cannot be read is named on standard error with its number and the reason; nothing\n"
        "is printed then, and the exit status is 2.\n"
        "\n"
        "--statement writes the calculation statement of the case (its names, remarks, start date and\n"
        "balance, and the recalculation) to OUT.pdf as A4 pages; dates in the Japanese era calendar,\n"
        "or Western with --western-dates. The file is written whole or not at all. A case without\n"
        "history rows has no statement: \"履歴がありません。\" and the exit status is 2.\n"
        "\n"
        "DB is a database folder, or the postgresql:// address of a database on a server (libpq's form;\n"
        "a password in it is never used: libpq's password file or service file gives it).\n"
        "With --db, works on the cases of a database that holds the case tables: --save stores\n"
        "the case file as case N (or as a new case numbered after the last one) and prints its number,\n"
        "whole or not at all; --load prints case N as a case file; --list prints one line per case:\n"
        "number, creditor, debtor, history rows, separated by tabs. In the names of --list a backslash,\n"
        "tab, line feed, carriage return or other control character is written as \\\\, \\t, \\n, \\r or\n"
        "\\xHH (two hex digits), so each case is one line of exactly four fields. --duplicate copies\n"
        "case N with all its history rows under the highest case number + 1, both names followed by\n"
        "\"(コピー)\", whole or not at all, and prints the new number.\n"
        "\n"
        "--backup and --restore run the backup and restore of the program's backup dialog, with the\n"
        "same checks, locks and messages (messages on standard error, the completion on standard\n"
        "output). --backup OUTFOLDER copies the database's files into the new folder OUTFOLDER;\n"
        "--backup DIR/NAME.lzh (or .cab) makes the new backup folder DIR/NAME holding the archive\n"
        "NAME.LZH (or NAME.CAB). An existing backup folder is never overwritten. --restore takes a\n"
        "backup folder or an archive (DIR/NAME/NAME.LZH) and needs the database to itself: while\n"
        "another program uses it, nothing is restored. For a nightly backup, for example in crontab:\n"
        "  30 2 * * * rivola-calc --db /srv/Kestrum/Rivola/RivolaDB --backup /backup/BAK_R$(date +\\%y\\%m\\%d).lzh\n"
        "\n"
        "--copy-to moves a whole database between a folder and a server, either way, or into a new folder:\n"
        "the four tables with every row and the same columns, read at one moment and written in one\n"
        "transaction (the target ends with the whole copy or as it was). TARGET is a folder (made when\n"
        "missing) or a postgresql:// address of an existing database. A target that holds any row (a\n"
        "case, a PC, the settings row) is refused with exit status 3 and nothing changed, unless\n"
        "--replace is given: then the rows of its four tables are replaced by the source's, provided no\n"
        "other program uses the target (as for --restore).\n"
        "\n"
        "--claim prints what the case claims on that day as one JSON object: the overpayment, its\n"
        "interest and the claim of each transaction, or what is still owed on it, with its limitation\n"
        "date; the history taken as one transaction (ichiren) and split at the rows marked \"kugiri\"\n"
        "(bundan), side by side; then the claim value of the way \"bundan\" chooses (sogaku), its stamp\n"
        "fee (inshi), the court and the relief sought (shushi). The known day and the demand day of the\n"
        "limitation are the case file's knew_day and demand_day. --court-fee prints the stamp fee and\n"
        "the court of a claim value in yen, separated by a tab. Their refusals are in Japanese.\n"
        "With --pdf, --claim also writes the claim summary (one A4 page: the names, the claim day, the\n"
        "transactions of the chosen way, the totals of both ways, fee, court and relief sought) to\n"
        "OUT.pdf, whole or not at all, before it prints the JSON; a path it cannot write is refused\n"
        "(exit status 2, nothing printed).\n"
        "\n"
        "--holidays prints the holiday calendar that moves the estimated repayments, from FROM to TO\n"
        "(dates \"YYYY-MM-DD\", at most 200 years apart): a header line, then one tab-separated line\n"
        "per day that is not a plain weekday (a Saturday, Sunday, holiday or other day off): the date,\n"
        "the holiday kind (0 none, 1 holiday, 3 Sunday), the same with substitute holidays (2 a\n"
        "substitute holiday), and whether it is a day off (yes or no; Saturdays are not).\n"
        "\n"
        "The database commands, --history-from, --statement and --version run in rivola-calc-db, which\n"
        "must be beside rivola-calc.\n"
        "\n"
        "A case file is UTF-8 JSON of at most 64 MB; each key at most once per object; dates\n"
        "\"YYYY-MM-DD\"; rates 0 to 99.999; amounts whole yen 0 to 2147483647; names and remarks\n"
        "without control characters.\n"
        "Exit status: 0 done; 1 the database failed, or standard output could not be written (after\n"
        "--save the case is then stored all the same, and standard error says which case), or a\n"
        "backup, restore or copy failed or was refused with nothing changed; 2 unusable\n"
        "arguments or case file, or a case that cannot be calculated: one message on standard error,\n"
        "nothing on standard output, nothing stored; 3 --copy-to refused a target that holds rows.");
}

std::optional<std::string> ParseArguments(const std::vector<std::string>& arguments, Invocation& invocation)
{
    static const std::vector<std::string> knownOptions {"--help", "--version", "--table", "--db", "--seq", "--load",
        "--save", "--list", "--duplicate", "--backup", "--restore", "--statement", "--western-dates", "--holidays",
        "--csv", "--history-from", "--rate", "--claim", "--court-fee", "--pdf", "--copy-to", "--replace"};
    std::vector<std::string> given; // each option at most once
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool option = argument.size() > 1 && argument[0] == '-';
        const std::string name = startsWith(argument, "--table=") ? std::string("--table") : argument;
        if (std::find(knownOptions.begin(), knownOptions.end(), name) != knownOptions.end()) {
            if (std::find(given.begin(), given.end(), name) != given.end())
                return name + " given twice";
            given.push_back(name);
        }
        if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (name == "--table") {
            std::string value;
            if (startsWith(argument, "--table=")) {
                value = argument.substr(8);
            } else {
                if (i + 1 == arguments.size())
                    return std::string("--table needs a value: recalc or lender");
                value = arguments[++i];
            }
            if (value == "recalc")
                invocation.table = ResultKind::Recalc;
            else if (value == "lender")
                invocation.table = ResultKind::Lender;
            else
                return "unknown table \"" + value + "\" (recalc or lender)";
        } else if (argument == "--db" || argument == "--seq" || argument == "--load" || argument == "--duplicate") {
            if (i + 1 == arguments.size())
                return argument + " needs a value";
            const std::string& value = arguments[++i];
            if (argument == "--db") {
                invocation.databaseFolder = value;
                continue;
            }
            const std::optional<int> number = caseNumber(value);
            if (!number)
                return argument + ": not a case number \"" + value + "\"";
            (argument == "--seq"           ? invocation.seq
                    : argument == "--load" ? invocation.load
                                           : invocation.duplicate)
                = number;
        } else if (argument == "--statement") {
            if (i + 1 == arguments.size())
                return std::string("--statement needs a value: the PDF file to write");
            invocation.statementPath = arguments[++i];
            if (invocation.statementPath.empty())
                return std::string("--statement needs a value: the PDF file to write");
        } else if (argument == "--western-dates") {
            invocation.westernDates = true;
        } else if (argument == "--holidays") {
            if (i + 2 >= arguments.size())
                return std::string("--holidays needs two dates: FROM TO");
            invocation.holidays = {arguments[i + 1], arguments[i + 2]};
            i += 2;
        } else if (argument == "--csv") {
            invocation.csv = true;
        } else if (argument == "--history-from" || argument == "--rate") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty())
                return argument
                    + (argument == "--rate" ? " needs a value: the rate in percent"
                                            : " needs a value: the history file to read");
            if (argument == "--rate")
                invocation.rate = arguments[++i];
            else
                invocation.historyFrom = arguments[++i];
        } else if (argument == "--pdf") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty())
                return std::string("--pdf needs a value: the PDF file to write");
            invocation.claimPdf = arguments[++i];
        } else if (argument == "--claim" || argument == "--court-fee") {
            if (i + 1 == arguments.size())
                return argument
                    + (argument == "--claim" ? " needs a value: the claim day YYYY-MM-DD"
                                             : " needs a value: the claim value in yen");
            (argument == "--claim" ? invocation.claimDay : invocation.courtFee) = arguments[++i];
        } else if (argument == "--backup" || argument == "--restore") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty())
                return argument
                    + (argument == "--backup" ? " needs a value: the backup folder or archive to make"
                                              : " needs a value: the backup folder or archive to restore");
            (argument == "--backup" ? invocation.backupTarget : invocation.restoreSource) = arguments[++i];
        } else if (argument == "--copy-to") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty())
                return std::string("--copy-to needs a value: the database folder or server address to copy to");
            invocation.copyTarget = arguments[++i];
        } else if (argument == "--replace") {
            invocation.replace = true;
        } else if (argument == "--save") {
            invocation.save = true;
        } else if (argument == "--list") {
            invocation.list = true;
        } else if (option) {
            return "unknown option \"" + argument + "\"";
        } else if (!invocation.casePath.empty()) {
            return std::string("more than one case file given");
        } else {
            invocation.casePath = argument;
        }
    }
    if (help) {
        invocation.mode = CalcMode::Help;
        return std::nullopt;
    }
    if (version) {
        invocation.mode = CalcMode::Version;
        return std::nullopt;
    }
    if (!invocation.holidays.empty()) {
        if (arguments.size() != 3)
            return std::string("--holidays FROM TO goes alone");
        invocation.mode = CalcMode::Holidays;
        return std::nullopt;
    }
    if (invocation.courtFee) {
        if (arguments.size() != 2)
            return std::string("--court-fee AMOUNT goes alone");
        invocation.mode = CalcMode::CourtFee;
        return std::nullopt;
    }
    if (invocation.claimDay) {
        if (invocation.casePath.empty())
            return std::string("no case file given");
        if (arguments.size() != (invocation.claimPdf ? 5U : 3U))
            return std::string("--claim goes with a case file only (and --pdf OUT.pdf)");
        invocation.mode = invocation.claimPdf ? CalcMode::ClaimPdf : CalcMode::Claim;
        return std::nullopt;
    }
    if (invocation.claimPdf)
        return std::string("--pdf goes with --claim YYYY-MM-DD");
    if (!invocation.historyFrom.empty()) {
        if (arguments.size() != (invocation.rate ? 4U : 2U))
            return std::string("--history-from FILE goes alone or with --rate R");
        invocation.mode = CalcMode::HistoryFrom;
        return std::nullopt;
    }
    if (invocation.rate)
        return std::string("--rate goes with --history-from FILE");
    if (invocation.csv && !invocation.table)
        return std::string("--csv goes with --table recalc|lender");
    const int dbCommands = (invocation.save ? 1 : 0) + (invocation.load ? 1 : 0) + (invocation.list ? 1 : 0)
        + (invocation.duplicate ? 1 : 0) + (invocation.backupTarget.empty() ? 0 : 1)
        + (invocation.restoreSource.empty() ? 0 : 1) + (invocation.copyTarget.empty() ? 0 : 1);
    if (invocation.replace && invocation.copyTarget.empty())
        return std::string("--replace goes with --copy-to");
    if (!invocation.statementPath.empty()) {
        if (!invocation.databaseFolder.empty() || dbCommands > 0 || invocation.table || invocation.seq)
            return std::string("--statement goes with a case file only (and --western-dates)");
        if (invocation.casePath.empty())
            return std::string("no case file given");
        invocation.mode = CalcMode::Statement;
        return std::nullopt;
    }
    if (invocation.westernDates)
        return std::string("--western-dates goes with --statement");
    if (!invocation.databaseFolder.empty() || dbCommands > 0) {
        if (invocation.databaseFolder.empty())
            return std::string(
                "--save, --load, --list, --duplicate, --backup, --restore and --copy-to need --db FOLDER|ADDRESS");
        if (dbCommands != 1 || invocation.table)
            return std::string(
                "--db takes exactly one of --save, --load, --list, --duplicate, --backup, --restore or --copy-to");
        if (invocation.seq && !invocation.save)
            return std::string("--seq goes with --save");
        if (invocation.save && invocation.casePath.empty())
            return std::string("no case file given");
        if (!invocation.save && !invocation.casePath.empty())
            return std::string("a case file goes with --save only");
        invocation.mode = invocation.save       ? CalcMode::Save
            : invocation.load                   ? CalcMode::Load
            : invocation.duplicate              ? CalcMode::Duplicate
            : !invocation.backupTarget.empty()  ? CalcMode::Backup
            : !invocation.restoreSource.empty() ? CalcMode::Restore
            : !invocation.copyTarget.empty()    ? CalcMode::CopyTo
                                                : CalcMode::List;
        return std::nullopt;
    }
    if (invocation.seq)
        return std::string("--seq goes with --db FOLDER --save");
    if (!invocation.table)
        return std::string("no command given: --table recalc or --table lender");
    if (invocation.casePath.empty())
        return std::string("no case file given");
    invocation.mode = CalcMode::Table;
    return std::nullopt;
}

} // namespace rivola
