/*
 * Draws a rounded ring just inside the focused row, after the style has painted that row without
 * its own focus frame, so only one focus mark shows.
 */
#include "components/list/RowFocusRing.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QPen>

namespace RowFocusRing {

namespace {

constexpr qreal ringWidth = 2;
constexpr qreal ringRadius = 5;

} // namespace

void paint(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ring = selected ? Theme::selectedText(option.palette)
                                 : Theme::readable(Theme::accent(option.palette), option.palette.color(QPalette::Base));
    painter->setPen(QPen(ring, ringWidth));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on its path, so an inset of 1 + 2 / 2 = 2 puts the stroke between 1 and 3
    // pixels inside the row's edge.
    const qreal inset = 1 + ringWidth / 2;
    painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    painter->restore();
}

void Delegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    row.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, row, index);
    // Takes the untouched option: the copy has lost the focus flag, and with it no ring would be
    // drawn.
    RowFocusRing::paint(painter, option);
}

} // namespace RowFocusRing
