#pragma once

#include "recalc/calculatehistory.h"

#include <optional>
#include <string>
#include <vector>

// The command line of rivola-calc. Standard C++ only: the table command runs without Qt, and the
// database commands, which need it, run in a program of their own (rivola-calc-db) that
// rivola-calc starts in its place with the same arguments.
namespace rivola {

enum class CalcMode {
    Help,
    Version,
    Table,
    Save,
    Load,
    List,
    Duplicate,
    Backup,
    Restore,
    CopyTo,
    Statement,
    Holidays,
    HistoryFrom,
    Claim,
    ClaimPdf,
    CourtFee,
};

struct Invocation {
    CalcMode mode = CalcMode::Help;
    std::optional<ResultKind> table;
    std::string casePath;
    std::string databaseFolder;
    bool save = false;
    bool list = false;
    std::optional<int> seq; // --seq N
    std::optional<int> load; // --load N
    std::optional<int> duplicate; // --duplicate N
    std::string backupTarget; // --backup OUT.lzh|OUT.cab|OUTFOLDER
    std::string restoreSource; // --restore ARCHIVE|BACKUPFOLDER
    std::string copyTarget; // --copy-to FOLDER|ADDRESS
    bool replace = false; // --replace, with --copy-to
    std::string statementPath; // --statement OUT.pdf
    bool westernDates = false; // --western-dates
    std::vector<std::string> holidays; // --holidays FROM TO
    bool csv = false; // --csv, with --table
    std::string historyFrom; // --history-from FILE
    std::optional<std::string> rate; // --rate R, with --history-from
    std::optional<std::string> claimDay; // --claim YYYY-MM-DD
    std::optional<std::string> claimPdf; // --pdf OUT.pdf, with --claim
    std::optional<std::string> courtFee; // --court-fee AMOUNT
};

// Fills the invocation from the arguments (without the program name), or returns the message for
// a command line that cannot be used.
std::optional<std::string> ParseArguments(const std::vector<std::string>& arguments, Invocation& invocation);

// The text of --help.
std::string UsageText();

// The program of the commands that need Qt (the database commands and the statement), beside
// rivola-calc.
inline constexpr const char* DatabaseProgramName = "rivola-calc-db";

} // namespace rivola
