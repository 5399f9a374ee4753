#pragma once

#include <array>

// The page layout of the calculation statement in logical units of 1/300 inch, x to the right and
// y downward from the top left corner of the printable area. Pure values: the drawing code only
// draws what these say.
namespace rivola {

// Alignment codes of the drawing routines: 0 centred, 1 left, 2 right, any other value left.
enum StatementAlign : int { AlignCentre = 0, AlignLeftEdge = 1, AlignRightEdge = 2 };

// One of the layout variants, chosen once per rendering pass.
struct StatementLayout {
    bool hasStart = false;
    bool hasRemarks = false;
    bool noteInBox = false; // the statutory-rate note has a line of its own below the remarks
    int remarksTop = 320; // the top of the remarks line in the info box (80 units high)
    int tableTop = 320; // p: the top of the column header band and of the table frame
    int firstRowTop = 400; // q: the top of row 0 of a page
    int rowsPerPage = 48;
};

inline constexpr int StatementRowHeight = 60;
inline constexpr int StatementTableBottom = 3280;
inline constexpr int StatementLeft = 200;
inline constexpr int StatementRight = 2300;
inline constexpr int StatementColumnCount = 11;
// The least room between a text and a rule or box edge beside it.
inline constexpr int StatementTextGap = 5;
// The remarks line, and the note's line below it in the info box.
inline constexpr int StatementRemarksHeight = 80;
inline constexpr int StatementNoteHeight = 60;
// Where the note goes when there are no remarks: below the table frame of the last page.
inline constexpr int StatementNoteBelowTop = 3300;

// The layout for a start date being set, remarks being given and a note going with the remarks.
// The note takes a line of its own in the info box only with remarks; without them the layout is
// the one without a note.
StatementLayout StatementLayoutFor(bool hasStart, bool hasRemarks, bool noteWithRemarks = false);

// A column of the table: its edges and how its data cells are aligned.
struct StatementColumn {
    int left;
    int right;
    int align; // data rows; the header is always centred
    int margin;
};

const std::array<StatementColumn, StatementColumnCount>& StatementColumns();

// Pages for rowCount rows: ceiling(rowCount / rowsPerPage); 0 rows make 0 pages.
int StatementPageCount(int rowCount, int rowsPerPage);

// The page range of a pass: from..to, both counted from 1.
struct PageRange {
    int from = 1;
    int to = 1;
    bool contains(int page) const { return page >= from && page <= to; }
};

} // namespace rivola
