#pragma once

#include <string>
#include <string_view>
#include <vector>

// Tables as CSV text: fields separated by commas, lines ended by CR LF, and a field that holds a
// comma, a double quote or a line break enclosed in double quotes with its quotes doubled.
// Standard C++ only: rivola-calc and the result pages write their tables through it.
namespace rivola {

void AppendCsvField(std::string& out, std::string_view field);

// One line of cells, CR LF included.
void AppendCsvLine(std::string& out, const std::vector<std::string>& cells);

// Turns tab-separated lines into CSV lines as they come, in pieces of any size: a cell may be
// split between two pieces.
class CsvFromTabs {
public:
    // The CSV text of the piece, as far as its cells are complete.
    std::string convert(std::string_view tabbed);
    // What is left of a last line without its line feed.
    std::string finish();

private:
    std::string m_cell;
    bool m_lineOpen = false;
};

} // namespace rivola
