#pragma once

#include "statement/statementlayout.h"

#include <array>

// The page of the claim summary in logical units of 1/300 inch on A4 portrait, x to the right and y
// downward from the sheet's top left corner, as the statement is laid out. Pure values: the drawing
// code only draws what these say.
namespace rivola {

// The same margins as the statement's pages.
inline constexpr int ClaimSummaryLeft = StatementLeft;
inline constexpr int ClaimSummaryRight = StatementRight;
// The transaction lines start below their header band and may reach this far down; more lines
// than fit at the usual height share the room in thinner lines, so the summary stays one page.
inline constexpr int ClaimLinesTop = 600;
inline constexpr int ClaimLinesHeaderHeight = 70;
inline constexpr int ClaimLinesLowest = 2300;
inline constexpr int ClaimLineHeight = 70;

struct ClaimSummaryLayout {
    int lineHeight = ClaimLineHeight;
    int linesBottom = 0; // the bottom of the last transaction line
    int totalsHeading = 0; // 「請求額の比較」
    int totalsTop = 0; // the header band of the totals
    int totalsBottom = 0;
    int feeTop = 0; // the box of 訴額, 印紙額 and 管轄
    int feeBottom = 0;
    int reliefHeading = 0; // 「請求の趣旨」
    int reliefTop = 0;
    int reliefBottom = 0;
};

// The layout for a number of transaction lines (at least one line's room is kept).
ClaimSummaryLayout ClaimSummaryLayoutFor(int lineCount);

// The edges of the transaction table's columns (期間 … 状態), left to right, and of the totals'
// (the row names, 一連, 分断, the difference).
const std::array<int, 9>& ClaimLineEdges();
const std::array<int, 5>& ClaimTotalEdges();

} // namespace rivola
