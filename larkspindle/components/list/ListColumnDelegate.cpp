#include "components/list/ListColumnDelegate.h"

#include "components/list/RowFocusRing.h"
#include "platform/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

ListColumnDelegate::ListColumnDelegate(Painter painter, SizeHint sizeHint, QObject *parent)
    : QStyledItemDelegate(parent), m_painter(std::move(painter)), m_sizeHint(std::move(sizeHint))
{
}

void ListColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A highlight deep enough for the row's text to read on it.
    const QColor selection = Theme::selectionBackground(opt.palette);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        opt.palette.setColor(group, QPalette::Highlight, selection);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    painter->save();
    opt.rect = option.rect.adjusted(8, 4, -8, -4);
    if (opt.state & QStyle::State_Selected)
        painter->setPen(opt.palette.color(QPalette::HighlightedText));
    else
        painter->setPen(opt.palette.color(QPalette::Text));
    m_painter(painter, opt, index.row());
    painter->restore();
    RowFocusRing::paint(painter, option);
}

int ListColumnDelegate::contentWidth(const QStyleOptionViewItem &option, int minimum)
{
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width() - 16;
    return std::max(width, minimum);
}

QSize ListColumnDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows span the list, whatever its width: a width here could only make
    // the list scroll sideways, as it would for a moment whenever its vertical
    // scroll bar appears and takes the room the rows were measured in.
    return QSize(0, m_sizeHint(option, index.row()).height() + 8);
}
