#include "statement/statementlayout.h"

namespace rivola {

StatementLayout StatementLayoutFor(bool hasStart, bool hasRemarks, bool noteWithRemarks)
{
    StatementLayout layout;
    layout.hasStart = hasStart;
    layout.hasRemarks = hasRemarks;
    layout.noteInBox = hasRemarks && noteWithRemarks;
    // The info box starts at 320: the start date's line, then the remarks, then the note; the table
    // follows 20 units below it.
    int infoBottom = 320;
    if (hasStart)
        infoBottom += 80;
    layout.remarksTop = infoBottom;
    if (hasRemarks)
        infoBottom += StatementRemarksHeight;
    if (layout.noteInBox)
        infoBottom += StatementNoteHeight;
    layout.tableTop = infoBottom == 320 ? 320 : infoBottom + 20;
    // The header band is 80 units high; the first row starts below it, and as many rows as end
    // inside the frame make a page.
    layout.firstRowTop = layout.tableTop + 80;
    layout.rowsPerPage = (StatementTableBottom - layout.firstRowTop) / StatementRowHeight;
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
