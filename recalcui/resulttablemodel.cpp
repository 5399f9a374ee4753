#include "recalcui/resulttablemodel.h"

#include "recalcui/gridcells.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

namespace rivola {

ResultTableModel::ResultTableModel(ResultKind kind, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(kind)
{
}

void ResultTableModel::calculate(
    RirekiList& list, const CaseAttributes& conditions, bool useWesternDates, const WarningHandler& onWarning)
{
    beginResetModel();
    try {
        CalculateHistory(m_table, list, conditions, useWesternDates, onWarning);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.lineCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_table.cell(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        return static_cast<int>(
            ResultTable::isCentredColumn(index.column()) ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_table.header(section));
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

void ShowResultTable(QTableView* view, ResultTableModel* model)
{
    view->setModel(model);
    SetUpGridView(view);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    for (int column = 0; column < model->columnCount(); ++column)
        view->setColumnWidth(column, model->table().columnWidth(column));
    // The longest header ("未払過払利息") fits its 70-pixel column only at a slightly smaller size.
    QFont headerFont = view->font();
    headerFont.setPixelSize(11);
    view->horizontalHeader()->setFont(headerFont);
}

} // namespace rivola
