#pragma once

#include "recalc/calculatehistory.h"

#include <QAbstractTableModel>

#include <functional>

class QTableView;

namespace rivola {

// A result table of the calculation as the wizard's read-only grid shows it: the table's own cell
// texts, header line as the view's header, nothing copied per cell. The table belongs to the case
// editor; the model only shows it.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(const ResultTable& table, QObject* parent = nullptr);

    const ResultTable& table() const { return m_table; }

    // Runs refill (a calculation into the table) and shows the table afresh. Exceptions of refill
    // pass on; the table, left cleared by the calculation, is then shown.
    void refill(const std::function<void()>& refill);

    // The width in pixels of a column of the table's grid.
    static int columnWidth(ResultKind kind, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ResultTable& m_table;
};

// Puts the model in the view with the table's column widths and the grids' look.
void ShowResultTable(QTableView* view, ResultTableModel* model);

} // namespace rivola
