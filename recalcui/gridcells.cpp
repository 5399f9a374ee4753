#include "recalcui/gridcells.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace rivola {

namespace {

constexpr int kTextMargin = 4;
constexpr int kLineHeight = 18;

} // namespace

QColor FixedCellColour()
{
    return QColor(212, 208, 200);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool fixed = index.data(FixedCellRole).toBool();
    painter->save();
    painter->fillRect(option.rect, fixed ? FixedCellColour() : QColor(Qt::white));
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        const QRect area = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        painter->drawText(area, alignment ? alignment : (Qt::AlignLeft | Qt::AlignVCenter), text);
    }
    painter->restore();
}

void SetUpGridView(QTableView* view)
{
    view->setItemDelegate(new GridCellDelegate(view));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kLineHeight);
    view->verticalHeader()->setMinimumSectionSize(kLineHeight);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setFixedHeight(kLineHeight + 2);
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->setShowGrid(true);
    view->setWordWrap(false);
    QPalette colours = view->palette();
    colours.setColor(QPalette::Highlight, Qt::white);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    view->setPalette(colours);
    QPalette header = view->horizontalHeader()->palette();
    header.setColor(QPalette::Button, FixedCellColour());
    header.setColor(QPalette::Window, FixedCellColour());
    view->horizontalHeader()->setPalette(header);
}

} // namespace rivola
