#pragma once

#include "recalc/calculatehistory.h"

#include <QAbstractTableModel>

#include <functional>

class QTableView;

namespace rivola {

// A result table of the calculation as the wizard's read-only grid shows it: the table's own cell
// texts, header line as the view's header, nothing copied per cell.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(ResultKind kind, QObject* parent = nullptr);

    const ResultTable& table() const { return m_table; }

    // Runs the walk into the table (CalculateHistory) and shows the result. Exceptions of the
    // walk pass on; the table is then shown cleared.
    void calculate(
        RirekiList& list, const CaseAttributes& conditions, bool useWesternDates, const WarningHandler& onWarning);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ResultTable m_table;
};

// Puts the model in the view with the table's column widths and the grids' look.
void ShowResultTable(QTableView* view, ResultTableModel* model);

} // namespace rivola
