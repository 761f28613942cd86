#pragma once

#include <QStyledItemDelegate>

class MediaGridView;

// Hands the painting and size of each grid cell to its MediaGridView, which
// knows the column width and what a cell shows.
class MediaGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MediaGridDelegate(MediaGridView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    MediaGridView *m_view;
};
