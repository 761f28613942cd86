/*
 * Places items in rows from left to right and wraps when the width runs out. Both the height
 * calculation and the actual placement take the visible items' size hints through arrange(), so
 * the height promised for a width matches the rows laid out in it. Changes to the items or the
 * spacing invalidate the layout so that Qt asks again.
 */
#include "components/widgets/FlowLayout.h"

#include <QWidget>

FlowLayout::Arrangement FlowLayout::arrange(const QList<QSize> &sizes, int width, int spacing)
{
    Arrangement arrangement;
    arrangement.positions.reserve(sizes.size());
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        // The first item of a row never wraps, so one that is too wide does not leave an empty
        // row. With width 100, spacing 8 and items 40, 40 and 30 wide and 20 high, x goes 0, 48,
        // 96; 96 + 30 exceeds 100, so the third starts at (0, 28) and the height is 48.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        arrangement.positions.append(QPoint(x, y));
        rowHeight = qMax(rowHeight, size.height());
        x += size.width() + spacing;
    }
    // No spacing follows the last row, and an empty list gives 0.
    arrangement.height = y + rowHeight;
    return arrangement;
}

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, but not the widgets they stand for.
    qDeleteAll(m_items);
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Gives null past the end, which is how Qt's loops over a layout know to stop.
    return m_items.value(index, nullptr);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership passes to the caller, since the destructor no longer sees the item.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> FlowLayout::visibleItems() const
{
    // Hidden widgets take no place, as in Qt's own layouts.
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    return visible;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QList<QSize> sizes;
    for (QLayoutItem *item : visibleItems())
        sizes.append(item->sizeHint());
    // A width smaller than the margins counts as 0, which puts each item on its own row.
    const int inner = qMax(0, width - margins.left() - margins.right());
    return arrange(sizes, inner, m_spacing).height + margins.top() + margins.bottom();
}

QSize FlowLayout::minimumSize() const
{
    // Never narrower than the widest item, so an item is only cut when the
    // window itself cannot give that much.
    int widest = 0;
    for (QLayoutItem *item : visibleItems())
        widest = qMax(widest, item->sizeHint().width());
    const QMargins margins = contentsMargins();
    const int width = widest + margins.left() + margins.right();
    // The height belongs to this narrowest width; a wider layout may need fewer rows.
    return {width, heightForWidth(width)};
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    QList<QSize> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem *item : items)
        sizes.append(item->sizeHint());
    const Arrangement arrangement = arrange(sizes, inner.width(), m_spacing);
    // Positions count from the inner corner, and the three lists share one index because all come
    // from the same visible items.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(QRect(inner.topLeft() + arrangement.positions[i], sizes[i]));
}
