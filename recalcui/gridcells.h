#pragma once

#include <QStyledItemDelegate>

class QTableView;

// How the wizard's grids draw their cells: every cell black on white whether selected or not,
// fixed cells in the grid's fixed colour, text 4 pixels from the edge it is aligned to and
// centred vertically. A model marks its fixed cells with FixedCellRole.
namespace rivola {

inline constexpr int FixedCellRole = Qt::UserRole + 40;

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The look the wizard's grids share: 18-pixel lines that the user cannot resize, grid lines, no
// line numbers of the view's own, headers centred in the fixed colour and the cell delegate.
void SetUpGridView(QTableView* view);

// The grids' fixed colour.
QColor FixedCellColour();

} // namespace rivola
