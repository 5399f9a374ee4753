#include "statement/statementlayout.h"

namespace rivola {

StatementLayout StatementLayoutFor(bool hasStart, bool hasRemarks)
{
    StatementLayout layout;
    layout.hasStart = hasStart;
    layout.hasRemarks = hasRemarks;
    if (hasStart && hasRemarks) {
        layout.tableTop = 500;
        layout.rowsPerPage = 45;
    } else if (hasStart || hasRemarks) {
        layout.tableTop = 420;
        layout.rowsPerPage = 46;
    }
    // The header band is 80 units high; the first row starts below it.
    layout.firstRowTop = layout.tableTop + 80;
    return layout;
}

const std::array<StatementColumn, StatementColumnCount>& StatementColumns()
{
    static const std::array<StatementColumn, StatementColumnCount> columns {{
        {200, 420, AlignCentre, 0},
        {420, 640, AlignRightEdge, 10},
        {640, 840, AlignRightEdge, 10},
        {840, 930, AlignCentre, 0},
        {930, 1070, AlignCentre, 0},
        {1070, 1270, AlignRightEdge, 10},
        {1270, 1480, AlignRightEdge, 10},
        {1480, 1700, AlignRightEdge, 10},
        {1700, 1900, AlignRightEdge, 10},
        {1900, 2100, AlignRightEdge, 10},
        {2100, 2300, AlignRightEdge, 10},
    }};
    return columns;
}

int StatementPageCount(int rowCount, int rowsPerPage)
{
    if (rowCount <= 0 || rowsPerPage <= 0)
        return 0;
    return (rowCount + rowsPerPage - 1) / rowsPerPage;
}

} // namespace rivola
