#pragma once

#include <string>
#include <string_view>

// CSV fields: a field that holds a comma, a double quote or a line break is enclosed in double
// quotes with its quotes doubled. Standard C++ only: rivola-calc and the result pages write their
// tables through it (recalc/resultcsv).
namespace rivola {

void AppendCsvField(std::string& out, std::string_view field);

} // namespace rivola
