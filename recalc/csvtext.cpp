#include "recalc/csvtext.h"

namespace rivola {

void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvLine(std::string& out, const std::vector<std::string>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendCsvField(out, cells[i]);
    }
    out += "\r\n";
}

std::string CsvFromTabs::convert(std::string_view tabbed)
{
    std::string out;
    out.reserve(tabbed.size() + tabbed.size() / 4);
    for (const char c : tabbed) {
        if (c == '\t' || c == '\n') {
            AppendCsvField(out, m_cell);
            m_cell.clear();
            out += c == '\t' ? "," : "\r\n";
            m_lineOpen = c == '\t';
        } else {
            m_cell += c;
            m_lineOpen = true;
        }
    }
    return out;
}

std::string CsvFromTabs::finish()
{
    std::string out;
    if (m_lineOpen) {
        AppendCsvField(out, m_cell);
        out += "\r\n";
    }
    m_cell.clear();
    m_lineOpen = false;
    return out;
}

} // namespace rivola
