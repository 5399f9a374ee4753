// The claim summary's pure parts: the lines a long text is broken into, and the page's layout for
// any number of transactions.
#include "statement/claimsummarylayout.h"
#include "statement/fittedtext.h"

#include <gtest/gtest.h>

#include <vector>

namespace rivola {
namespace {

TEST(WrapLinesTest, LinesAreFilledAndBrokenAsJapaneseTextBreaks)
{
    // Each character one unit wide.
    const auto width = [](const QString& text) { return static_cast<int>(text.size()); };
    const struct {
        const char* name;
        const char* text;
        int room;
        std::vector<const char*> lines;
    } cases[] = {
        {"full lines", "あいうえおかきくけこさ", 5, {"あいうえお", "かきくけこ", "さ"}},
        {"a full stop never starts a line", "あいうえお。かき", 5, {"あいうえ", "お。かき"}},
        {"brackets stay with what they hold", "あいう「えおか」", 4, {"あいう", "「えお", "か」"}},
        {"a character wider than the room takes a line", "あい", 0, {"あ", "い"}},
        {"nothing", "", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> expected;
        for (const char* line : c.lines)
            expected.push_back(QString::fromUtf8(line));
        EXPECT_EQ(WrapLines(QString::fromUtf8(c.text), c.room, width), expected);
    }
}

TEST(ClaimSummaryLayoutTest, EveryNumberOfTransactionsFitsTheSheet)
{
    // A4 portrait in 1/300 inch: 2480 x 3508.
    for (const int lines : {0, 1, 2, 20, 23, 24, 40, 100, 400}) {
        SCOPED_TRACE(lines);
        const ClaimSummaryLayout layout = ClaimSummaryLayoutFor(lines);
        EXPECT_GE(layout.lineHeight, 1);
        EXPECT_LE(layout.lineHeight, ClaimLineHeight);
        EXPECT_LE(layout.linesBottom, ClaimLinesLowest);
        EXPECT_LT(layout.linesBottom, layout.totalsHeading);
        EXPECT_LT(layout.totalsBottom, layout.feeTop);
        EXPECT_LT(layout.feeBottom, layout.reliefHeading);
        EXPECT_LE(layout.reliefBottom, 3508 - 150);
    }
    // Up to the room at the usual height, lines keep it.
    EXPECT_EQ(ClaimSummaryLayoutFor(23).lineHeight, ClaimLineHeight);
    EXPECT_LT(ClaimSummaryLayoutFor(24).lineHeight, ClaimLineHeight);
}

} // namespace
} // namespace rivola
