// The table command's own reading and writing against the engine's: the case file read through a
// small buffer is the case read from memory, and the table written straight from the walk is the
// table the wizard's grid gets from CalculateHistory, byte for byte.
#include "recalc/calculatehistory.h"
#include "recalc/daynumber.h"
#include "recalc/rate.h"
#include "tests/support/testpaths.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/tablecommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace rivola {
namespace {

// The table as the wizard's grid holds it: the history sorted by the list, the recalculation
// walking a copy, every cell from the result table.
std::string gridText(const CaseFile& file, ResultKind kind, std::string& warnings)
{
    RirekiList history;
    for (const T_RIREKI_REC& row : file.history)
        history.add(row);
    history.sortRows(SameDayOrderFor(file.attributes.CHECKBOX));
    RirekiList recalc;
    recalc.copyFrom(history);
    RirekiList& walked = kind == ResultKind::Recalc ? recalc : history;
    ResultTable table(kind);
    CalculateHistory(table, walked, file.attributes, file.useWesternDates,
        [&](const std::string& warning) { warnings += warning + '\n'; });
    const int columns = kind == ResultKind::Recalc ? 11 : 9;
    std::string text;
    for (int line = -1; line < static_cast<int>(walked.size()); ++line) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += '\t';
            text += line < 0 ? table.header(column) : table.cell(line, column);
        }
        text += '\n';
    }
    return text;
}

// Cases of every kind: each condition, Western and era dates from 1900 to 9999 (era years past
// 99 included), amounts up to 2^31 - 1, contract rates with more decimals than are shown, and
// many rows of one day with equal input numbers, whose order the sort must reproduce.
CaseFile randomCase(std::mt19937& random)
{
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const auto amount = [&] {
        switch (pick(0, 5)) {
        case 0:
            return 0;
        case 1:
            return 2147483647;
        case 2:
            return pick(1, 99999);
        default:
            return pick(0, 3000000);
        }
    };
    CaseFile file;
    CaseAttributes& a = file.attributes;
    a.KEISAN_KIND = pick(0, 5);
    a.SYONITI_UMU = pick(0, 1) == 1;
    a.SEISAN_KIND = pick(0, 1);
    a.CHECKBOX = pick(0, 1);
    a.KABARAI_HOUTEI = pick(0, 1);
    a.KABARAI_RIRITSU = pick(0, 99999) / 1000.0;
    file.useWesternDates = pick(0, 1) == 1;
    const bool farDates = pick(0, 9) == 0;
    DayNumber day
        = farDates ? DayNumberFromYmd(1900, 1, 1) + pick(0, 20000) : DayNumberFromYmd(1985, 1, 1) + pick(0, 9000);
    if (pick(0, 2) == 0) {
        a.START_DAY = day;
        a.START_KARI = amount();
        a.HIKI_RIRITU = pick(0, 1) ? 0 : amount();
    }
    const int rows = std::vector<int> {0, 1, 2, 3, 60, 700}[static_cast<std::size_t>(pick(0, 5))];
    for (int i = 0; i < rows; ++i) {
        day += std::vector<int> {0, 0, 0, 1, 30, 31, 365, 1200}[static_cast<std::size_t>(pick(0, 7))]
            * (farDates ? 40 : 1);
        day = std::min(day, DayNumberFromYmd(9999, 12, 31));
        const bool borrows = pick(0, 2) == 0;
        file.history.push_back({day, pick(0, 4), borrows ? amount() : 0, borrows && pick(0, 1) ? 0 : amount(),
            RateFromPercent(pick(0, 9999999) / 100000.0)});
    }
    std::shuffle(file.history.begin(), file.history.end(), random);
    return file;
}

TEST(CaseTableTest, TheTableWrittenFromTheWalkIsTheGridsTableByteForByte)
{
    std::mt19937 random(20261216);
    for (int run = 0; run < 400; ++run) {
        const CaseFile original = randomCase(random);
        for (const ResultKind kind : {ResultKind::Recalc, ResultKind::Lender}) {
            std::string expectedWarnings;
            const std::string expected = gridText(original, kind, expectedWarnings);
            CaseFile file = original;
            std::string warnings;
            std::string text;
            WriteCaseTable(
                file, kind, [&](const std::string& warning) { warnings += warning + '\n'; },
                [&](std::string_view piece) {
                    EXPECT_LE(piece.size(), 64u * 1024u);
                    text += piece;
                });
            ASSERT_EQ(text, expected) << "run " << run << (kind == ResultKind::Recalc ? " recalc" : " lender");
            EXPECT_EQ(warnings, expectedWarnings) << "run " << run;
        }
    }
}

TEST(CaseTableTest, ACaseFileReadInPiecesIsTheCaseReadAtOnce)
{
    // Every kind of token of a case file: escapes, surrogate pairs, two- to four-byte characters,
    // numbers with exponents, the literals, and keys the tool does not read.
    const QByteArray tokens
        = R"({"memo":[true,false,null,{"x":[-1.5e-3,0]}],"gyosya_name":"a\"b\\c\/d\u3042\ud83d\ude00é済𠮷",)"
          R"("name":"山田","biko":"","keisan_kind":3,"syoniti_umu":true,"start_day":null,)"
          R"("start_kari":2147483647,"hiki_riritu":0,"kabarai_riritsu":5e0,"seisan_kind":1,)"
          R"("checkbox":0,"riritsu":2.92E1,"seireki":false,"history":[{"date":"2009-04-01",)"
          R"("kariire":300000,"hensai":0,"riritsu":29.2,"seqno":-0},{"date":"2009-05-01",)"
          R"("kariire":0,"hensai":20000,"riritsu":18.25,"seqno":2}]})";
    // The same with faults near its end: a byte that starts no character, and a key given twice.
    QByteArray badCharacter = tokens;
    badCharacter.replace("\"seqno\":2", "\"seqno\":2,\"z\":\"\xE3\x81\"");
    QByteArray twice = tokens;
    twice.replace("\"seqno\":2", "\"seqno\":2,\"seqno\":3");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("case.json"));
    for (const QByteArray& document : {tokens, badCharacter, twice}) {
        // The first piece read is 64 KB: padding moves its end over every byte of the document.
        for (int inside = 0; inside <= document.size(); ++inside) {
            const QByteArray text = QByteArray(64 * 1024 - inside, ' ') + document;
            test::WriteFile(path, text);
            const CaseFileResult inPieces = ReadCaseFile(path.toStdString());
            const CaseFileResult atOnce = ParseCaseFile(std::string_view(text.constData(), text.size()));
            ASSERT_EQ(inPieces.error, atOnce.error) << inside;
            ASSERT_EQ(inPieces.caseFile.has_value(), atOnce.caseFile.has_value()) << inside;
            if (atOnce.caseFile) {
                EXPECT_EQ(inPieces.caseFile->attributes, atOnce.caseFile->attributes) << inside;
                EXPECT_EQ(inPieces.caseFile->history, atOnce.caseFile->history) << inside;
            }
        }
    }
    // What the documents hold.
    const CaseFileResult read = ParseCaseFile(std::string_view(tokens.constData(), tokens.size()));
    ASSERT_TRUE(read.caseFile) << read.error;
    EXPECT_EQ(read.caseFile->attributes.GYOSYA_NAME, "a\"b\\c/d\u3042\U0001F600é済𠮷");
    EXPECT_EQ(read.caseFile->attributes.RIRITSU, 29.2);
    EXPECT_EQ(read.caseFile->history.at(1).RIRITSU, 182500);
    EXPECT_EQ(ParseCaseFile(std::string_view(badCharacter.constData(), badCharacter.size())).error,
        "invalid JSON at offset " + std::to_string(badCharacter.indexOf("\xE3\x81")) + ": invalid UTF-8");
    EXPECT_EQ(ParseCaseFile(std::string_view(twice.constData(), twice.size())).error, "history[1].seqno: given twice");
}

} // namespace
} // namespace rivola
