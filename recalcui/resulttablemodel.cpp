#include "recalcui/resulttablemodel.h"

#include "recalcui/gridcells.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

#include <stdexcept>

namespace rivola {

ResultTableModel::ResultTableModel(const ResultTable& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

void ResultTableModel::refill(const std::function<void()>& refill)
{
    beginResetModel();
    try {
        refill();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int ResultTableModel::columnWidth(ResultKind kind, int column)
{
    static constexpr int widths[] = {85, 80, 70, 34, 54, 70, 80, 80, 70, 70, 70};
    const int columns = kind == ResultKind::Recalc ? 11 : 10;
    if (column < 0 || column >= columns)
        throw std::out_of_range("no such column");
    // The lender's tenth column is always empty and all but hidden.
    return kind == ResultKind::Lender && column == 9 ? 1 : widths[column];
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
        view->setColumnWidth(column, ResultTableModel::columnWidth(model->table().kind(), column));
    // The longest header ("未払過払利息") fits its 70-pixel column only at a slightly smaller size.
    QFont headerFont = view->font();
    headerFont.setPixelSize(11);
    view->horizontalHeader()->setFont(headerFont);
}

} // namespace rivola
