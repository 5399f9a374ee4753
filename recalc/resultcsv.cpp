#include "recalc/resultcsv.h"

#include "recalc/csvtext.h"

namespace rivola {

void AppendResultCsvHeader(std::string& out, ResultKind kind)
{
    std::array<std::string, ResultTable::MaxColumns> headers;
    for (int column = 0; column < ResultColumnCount(kind); ++column)
        headers[static_cast<std::size_t>(column)] = ResultHeader(column);
    AppendResultCsvLine(out, kind, headers);
}

void AppendResultCsvLine(
    std::string& out, ResultKind kind, const std::array<std::string, ResultTable::MaxColumns>& cells)
{
    const auto columns = static_cast<std::size_t>(ResultColumnCount(kind));
    for (std::size_t column = 0; column < columns; ++column) {
        if (column > 0)
            out += ',';
        AppendCsvField(out, cells[column]);
    }
    out += "\r\n";
}

std::string ResultTableCsv(const ResultTable& table)
{
    std::string out;
    AppendResultCsvHeader(out, table.kind());
    for (int index = 0; index < table.lineCount() && table.line(index).row; ++index)
        AppendResultCsvLine(out, table.kind(), table.line(index).cells);
    return out;
}

} // namespace rivola
