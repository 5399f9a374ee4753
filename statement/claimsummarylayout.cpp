#include "statement/claimsummarylayout.h"

#include <algorithm>

namespace rivola {

ClaimSummaryLayout ClaimSummaryLayoutFor(int lineCount)
{
    const int lines = std::max(1, lineCount);
    const int firstLine = ClaimLinesTop + ClaimLinesHeaderHeight;
    ClaimSummaryLayout layout;
    // Whole units, rounded down, so the last line never passes the lowest edge.
    layout.lineHeight = std::min(ClaimLineHeight, (ClaimLinesLowest - firstLine) / lines);
    layout.linesBottom = firstLine + layout.lineHeight * lines;
    layout.totalsHeading = layout.linesBottom + 50;
    layout.totalsTop = layout.totalsHeading + 70;
    layout.totalsBottom = layout.totalsTop + ClaimLinesHeaderHeight + 4 * ClaimLineHeight;
    layout.feeTop = layout.totalsBottom + 50;
    layout.feeBottom = layout.feeTop + 80;
    layout.reliefHeading = layout.feeBottom + 50;
    layout.reliefTop = layout.reliefHeading + 70;
    layout.reliefBottom = layout.reliefTop + 320;
    return layout;
}

const std::array<int, 9>& ClaimLineEdges()
{
    // 期間 holds two dates; the amounts are as wide as the statement's balance column.
    static const std::array<int, 9> edges {200, 720, 930, 1140, 1350, 1560, 1800, 2040, 2300};
    return edges;
}

const std::array<int, 5>& ClaimTotalEdges()
{
    static const std::array<int, 5> edges {200, 700, 1233, 1766, 2300};
    return edges;
}

} // namespace rivola
