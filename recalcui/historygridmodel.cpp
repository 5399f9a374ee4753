/*
 * Keeps the text of the four editable columns of each history grid line, together with the list
 * position of the row that line was filled from, and presents them to Qt views as a five-column
 * table whose column 0 is the line number. showList fills lines from a history list and records
 * positions, setCell and setData write single cells, and lineEdited compares a line's texts with
 * its attached row formatted the same way. No method removes lines: the count starts at
 * MinimumLines, only growTo raises it, and clearLines empties texts and positions but keeps the
 * count. Public line arguments are 1-based, so line n is model row n - 1, and cell column c is
 * cells[c - 1] and model column c.
 */
#include "recalcui/historygridmodel.h"

#include "caseedit/historygridtext.h"
#include "recalcui/gridcells.h"

#include <algorithm>

namespace rivola {

namespace {

// Out-of-range cells return this by reference, so it needs static storage rather than being a
// temporary.
const QString kEmpty;

} // namespace

HistoryGridModel::HistoryGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_lines(MinimumLines)
{
}

const QString& HistoryGridModel::cell(int line, int column) const
{
    // Column 0, the line number, has no stored text, so only columns 1 to 4 are looked up.
    if (line < 1 || line > lineCount() || column < 1 || column > 4)
        return kEmpty;
    return m_lines[static_cast<std::size_t>(line - 1)].cells[static_cast<std::size_t>(column - 1)];
}

void HistoryGridModel::setCell(int line, int column, const QString& text)
{
    if (line < 1 || line > lineCount() || column < 1 || column > 4)
        return;
    m_lines[static_cast<std::size_t>(line - 1)].cells[static_cast<std::size_t>(column - 1)] = text;
    // The model column equals the cell column because column 0 is the line number; for example
    // setCell(3, 2, text) signals model index (2, 2).
    const QModelIndex changed = index(line - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

std::optional<std::size_t> HistoryGridModel::rowAt(int line) const
{
    if (line < 1 || line > lineCount())
        return std::nullopt;
    // A line in range that shows no row also gives nullopt, so the result alone does not tell an
    // out-of-range line from a detached one.
    return m_lines[static_cast<std::size_t>(line - 1)].row;
}

// No dataChanged is emitted, since the row position is not displayed; out-of-range lines are
// ignored.
void HistoryGridModel::attach(int line, std::size_t row)
{
    if (line >= 1 && line <= lineCount())
        m_lines[static_cast<std::size_t>(line - 1)].row = row;
}

bool HistoryGridModel::lineEdited(int line, const RirekiList& list) const
{
    if (line < 1 || line > lineCount())
        return false;
    const Line& shown = m_lines[static_cast<std::size_t>(line - 1)];
    // A position past the end of the list is treated like no row at all and falls through to the
    // text test below.
    if (shown.row && *shown.row < list.size()) {
        const T_RIREKI_REC& row = list[*shown.row];
        // The same formatting functions as showList are used, so a line that was shown and not
        // typed on compares equal.
        return shown.cells[0] != GridDateText(row.DATE) || shown.cells[1] != GridAmountText(row.KARIIRE)
            || shown.cells[2] != GridAmountText(row.HENSAI) || shown.cells[3] != GridRateText(row.RIRITSU);
    }
    // A cell holding only this mask counts as empty, like a cell with no text.
    const QString untouchedMask = QStringLiteral("  /  /  ");
    return std::any_of(shown.cells.begin(), shown.cells.end(),
        [&](const QString& text) { return !text.isEmpty() && text != untouchedMask; });
}

void HistoryGridModel::clearLines()
{
    for (Line& line : m_lines) {
        for (QString& text : line.cells)
            text.clear();
        line.row.reset();
    }
    // One signal covers rows 0 to lineCount - 1; the count is never below MinimumLines, so the
    // range is never empty.
    emit dataChanged(index(0, 1), index(lineCount() - 1, 4), {Qt::DisplayRole, Qt::EditRole});
}

void HistoryGridModel::growTo(int lines)
{
    // For example, a request for 40,001 lines gives 32,768.
    lines = std::min(lines, MaximumLines);
    if (lines <= lineCount())
        return;
    // The new lines are empty and show no row; begin/endInsertRows lets attached views learn of
    // them.
    beginInsertRows({}, lineCount(), lines - 1);
    m_lines.resize(static_cast<std::size_t>(lines));
    endInsertRows();
}

void HistoryGridModel::showList(const RirekiList& list)
{
    // One line more than the list leaves an empty line below it; with 32,768 rows or more the
    // clamp in growTo leaves no spare line and the rows past 32,768 are not written.
    growTo(static_cast<int>(list.size()) + 1);
    const std::size_t shown = std::min(list.size(), m_lines.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const T_RIREKI_REC& row = list[i];
        Line& line = m_lines[i];
        line.cells[0] = GridDateText(row.DATE);
        line.cells[1] = GridAmountText(row.KARIIRE);
        line.cells[2] = GridAmountText(row.HENSAI);
        line.cells[3] = GridRateText(row.RIRITSU);
        line.row = i;
    }
    if (shown > 0)
        emit dataChanged(index(0, 1), index(static_cast<int>(shown) - 1, 4), {Qt::DisplayRole, Qt::EditRole});
}

void HistoryGridModel::showRates(const RirekiList& list, int firstLine)
{
    for (int line = std::max(firstLine, 1); line <= lineCount(); ++line) {
        const std::optional<std::size_t> row = rowAt(line);
        if (row && *row < list.size())
            setCell(line, 4, GridRateText(list[*row].RIRITSU));
    }
}

int HistoryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lineCount();
}

int HistoryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant HistoryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int line = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The line number is computed from the model row and never stored.
        return column == 0 ? QString::number(line) : cell(line, column);
    case Qt::TextAlignmentRole:
        if (column == 0)
            return static_cast<int>(Qt::AlignCenter);
        // The date column is left-aligned; the amount and rate columns are right-aligned.
        return static_cast<int>(column == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
    // True only for the line-number column.
    case FixedCellRole:
        return column == 0;
    default:
        return {};
    }
}

bool HistoryGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A valid index always lies within the lines and columns 0 to 4, so after these checks setCell
    // always stores the text.
    if (!index.isValid() || role != Qt::EditRole || index.column() < 1)
        return false;
    setCell(index.row() + 1, index.column(), value.toString());
    return true;
}

QVariant HistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString headers[] = {QStringLiteral("行"), QStringLiteral("年月日"), QStringLiteral("借入"),
        QStringLiteral("返済"), QStringLiteral("利率")};
    // Only horizontal sections 0 to 4 have headers; vertical headers get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section > 4)
        return {};
    if (role == Qt::DisplayRole)
        return headers[section];
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags HistoryGridModel::flags(const QModelIndex& index) const
{
    // The line-number column is neither enabled nor selectable, not just read-only.
    if (!index.isValid() || index.column() == 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace rivola
