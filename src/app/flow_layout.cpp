/*
 * Places items left to right at their size hints and starts a new row when the next one would pass
 * the right edge. One walk, arrange, does both jobs: with apply false it only measures the height
 * for heightForWidth, with apply true it also sets each item's geometry for setGeometry. Margins
 * on all sides equal the spacing.
 */
#include "app/flow_layout.h"

#include <QWidget>

namespace ha {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing)
{
    setContentsMargins(gap_, gap_, gap_, gap_);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them when destroyed.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // An item wraps only if the row already has something, so one wider than the area gets a
        // row of its own; e.g. with an area from x 6 to 105, a 60-wide item at 6 fits, and the
        // next at 72 reaches 132 > 106 and wraps.
        if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
            x = area.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The height runs from the rectangle's top to the bottom of the last row, plus the bottom
    // margin.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

} // namespace ha
