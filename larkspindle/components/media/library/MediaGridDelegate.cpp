/*
 * Forwards both delegate calls to the view: painting passes on the row of the index, and the size
 * is the view's grid size for every cell.
 */
#include "components/media/library/MediaGridDelegate.h"

#include "components/media/library/MediaGridView.h"

MediaGridDelegate::MediaGridDelegate(MediaGridView *view)
    : QStyledItemDelegate(view), m_view(view)
{
}

void MediaGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    m_view->paintCell(painter, option, index.row());
}

QSize MediaGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_view->gridSize();
}
