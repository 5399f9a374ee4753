// The rules by which a typed line of the history grid becomes a row: one table of typed texts and
// what each becomes, every refusal and its message among them.
#include "caseedit/linecommit.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rivola {

// Lets gtest print a row field by field in failure messages. It is also the definition that the
// history-tool tests declare.
void PrintTo(const T_RIREKI_REC& row, std::ostream* out)
{
    *out << "row{DATE " << row.DATE << ", SEQNO " << row.SEQNO << ", KARIIRE " << row.KARIIRE << ", HENSAI "
         << row.HENSAI << ", RIRITSU " << row.RIRITSU << "}";
}

// Prints a refusal's column, message and both cell flags, so a failed case shows which of them
// differs.
void PrintTo(const LineRefusal& refusal, std::ostream* out)
{
    *out << "refusal{column " << refusal.column << ", \"" << refusal.message.toStdString() << "\", clear "
         << refusal.clearCell << ", select " << refusal.selectCell << "}";
}

namespace {

const DayNumber kMarch10 = DayNumberFromYmd(2006, 3, 10);
const DayNumber kApril1 = DayNumberFromYmd(2006, 4, 1);

// A row the line already shows. Its input number 7 survives a commit, but its date, amounts and
// rate are replaced by the typed texts.
const T_RIREKI_REC kShown {DayNumberFromYmd(2005, 1, 5), 7, 1, 2, 123456};

// Column is the cell being left (1 date, 2 borrowing, 3 repayment, 4 rate) and line counts from 1.
// The cells hold those four typed texts, and previousRate is the rate text shown on the line
// above.
struct Case {
    const char* what;
    int column;
    int line;
    std::array<const char*, 4> cells;
    const char* previousRate;
    bool shown; // the line shows kShown
    DayNumber startDay;
    // Either a refusal or the committed row, as the cases build it from a LineRefusal or a
    // T_RIREKI_REC.
    LineCommit expected;
};

// A refusal with no message that always names column 1. The flags say whether the date cell is
// cleared and whether a cell is selected.
LineRefusal Silent(bool clearCell, bool selectCell)
{
    return LineRefusal {1, QString(), clearCell, selectCell};
}

// A refusal with a message always selects the cell it concerns. Only the date refusals also clear
// it.
LineRefusal Refused(int column, const char* message, bool clearCell)
{
    return LineRefusal {column, QString::fromUtf8(message), clearCell, true};
}

// The case's rate is 18 % (180000) throughout.
const Case kCases[] = {
    // Lines that commit nothing, without a message.
    {"leaving an empty date cell", 1, 1, {"", "", "", ""}, "", false, 0, Silent(false, false)},
    {"leaving the untouched mask", 1, 1, {"  /  /  ", "100", "", ""}, "", false, 0, Silent(true, false)},
    {"an amount without a date", 2, 1, {"", "100", "", ""}, "", false, 0, Silent(false, true)},
    {"a rate with the untouched mask", 4, 1, {"  /  /  ", "", "", "15"}, "", false, 0, Silent(true, true)},
    // Refusals, each with its message and the cell it concerns.
    {"no 30 February", 1, 1, {"06/02/30", "", "", ""}, "", false, 0, Refused(1, "日付が不正です。", true)},
    {"a letter in the date", 3, 1, {"06/0a/10", "", "", ""}, "", false, 0, Refused(1, "日付が不正です。", true)},
    {"a date without its mask", 1, 1, {"060310", "", "", ""}, "", false, 0, Refused(1, "日付が不正です。", true)},
    {"before the start date", 1, 1, {"06/03/10", "", "", ""}, "", false, kApril1,
        Refused(1, "計算開始日より前の日付の入力はできません。", true)},
    {"a decimal borrowing", 2, 1, {"06/03/10", "1.5", "", ""}, "", false, 0, Refused(2, "金額が不正です。", false)},
    {"a borrowing past 32 bits", 2, 1, {"06/03/10", "2147483648", "", ""}, "", false, 0,
        Refused(2, "金額が不正です。", false)},
    {"a decimal repayment", 1, 1, {"06/03/10", "100", "20.0", ""}, "", false, 0, Refused(3, "金額が不正です。", false)},
    {"a rate too large", 4, 1, {"06/03/10", "", "", "99999999999999999999"}, "", false, 0,
        Refused(4, "利率が不正です。", false)},
    {"the first bad cell wins", 4, 1, {"06/03/10", "1.5", "2.5", "99999999999999999999"}, "", false, 0,
        Refused(2, "金額が不正です。", false)},
    // Rows.
    {"line 1 without a rate takes the case's", 1, 1, {"06/03/10", "100,000", "", ""}, "", false, 0,
        T_RIREKI_REC {kMarch10, 1, 100000, 0, 180000}},
    {"line 1 with its own rate", 4, 1, {"06/03/10", "", "-2,000", "15.5"}, "", false, 0,
        T_RIREKI_REC {kMarch10, 1, 0, 2000, 155000}},
    {"on the start date", 2, 1, {"06/04/01", "1", "", ""}, "", false, kApril1, T_RIREKI_REC {kApril1, 1, 1, 0, 180000}},
    {"a new line carries the rate above, not its own", 4, 3, {"06/03/10", "", "5000", "15"}, "29.200%", false, 0,
        T_RIREKI_REC {kMarch10, 3, 0, 5000, 292000}},
    {"a new line below an empty rate", 1, 2, {"06/03/10", "", "", ""}, "", false, 0,
        T_RIREKI_REC {kMarch10, 2, 0, 0, 0}},
    {"a shown row keeps its input number and takes the typed rate", 3, 1, {"49/12/31", "7", "8", "0"}, "", true, 0,
        T_RIREKI_REC {DayNumberFromYmd(2049, 12, 31), 7, 7, 8, 0}},
    {"yy 50 is 1950", 1, 5, {"50/01/01", "", "", ""}, "20.000%", true, 0,
        T_RIREKI_REC {DayNumberFromYmd(1950, 1, 1), 7, 0, 0, 0}},
};

// Each case is traced by its description. For example, "15.5" becomes 155000, "-2,000" becomes a
// repayment of 2000, and yy 49 is read as 2049 while yy 50 is read as 1950.
TEST(LineCommitTest, TypedTextsBecomeARowOrARefusal)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TypedLine typed;
        typed.column = c.column;
        typed.line = c.line;
        for (std::size_t i = 0; i < 4; ++i)
            typed.cells[i] = QString::fromUtf8(c.cells[i]);
        typed.previousRate = QString::fromUtf8(c.previousRate);
        if (c.shown)
            typed.shown = kShown;
        typed.startDay = c.startDay;
        typed.caseRate = 180000;
        EXPECT_EQ(CommitTypedLine(typed), c.expected);
    }
}

} // namespace
} // namespace rivola
