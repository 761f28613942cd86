#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Paints one row of a list column through the painter the section configured;
// the selection highlight is drawn here so every list looks alike.
class ListColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter *, const QStyleOptionViewItem &, int row)>;
    using SizeHint = std::function<QSize(const QStyleOptionViewItem &, int row)>;

    ListColumnDelegate(Painter painter, SizeHint sizeHint, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The width a row's content is measured for, at least `minimum`: rows span
    // the view, inside the padding this delegate adds around them.
    static int contentWidth(const QStyleOptionViewItem &option, int minimum);

private:
    Painter m_painter;
    SizeHint m_sizeHint;
};
