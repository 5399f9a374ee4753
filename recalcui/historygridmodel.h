#pragma once

#include "recalc/rirekilist.h"

#include <QAbstractTableModel>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace rivola {

// The lines of the history grid: the texts of columns 1 to 4 of each data line and the position in
// the history list of the row the line shows. Line n (1-based) is model row n - 1; column 0 is the
// fixed line number. There are at least 999 data lines; the grid grows (never past 32,768 lines,
// the most a stored case holds) so that a longer history is shown whole, with one empty line below.
class HistoryGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int MinimumLines = 999;
    static constexpr int MaximumLines = 32768;

    explicit HistoryGridModel(QObject* parent = nullptr);

    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The text of a cell; empty outside the lines and columns 1 to 4.
    const QString& cell(int line, int column) const;
    void setCell(int line, int column, const QString& text);
    // The list position of the row line shows, or nothing for a line that shows none.
    std::optional<std::size_t> rowAt(int line) const;
    void attach(int line, std::size_t row);

    // True when the line was typed on since the list was last shown in it: a cell differs from
    // the row the line shows, or a line without a row holds text (the untouched date mask aside).
    bool lineEdited(int line, const RirekiList& list) const;

    // Empties columns 1 to 4 and the row positions of every line.
    void clearLines();
    // Writes list row i into line i + 1 with its position; lines below the list stay as they are.
    void showList(const RirekiList& list);
    // Writes the rate cell again from the list for the lines from firstLine on that show a row.
    void showRates(const RirekiList& list, int firstLine);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Line {
        std::array<QString, 4> cells; // columns 1 to 4
        std::optional<std::size_t> row;
    };
    void growTo(int lines);

    std::vector<Line> m_lines;
};

} // namespace rivola
