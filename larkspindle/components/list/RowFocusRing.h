#pragma once

#include <QStyledItemDelegate>

class QPainter;

// The keyboard's place in a list: a ring just inside the current row of the
// list that has the keyboard. The sidebar and a section's rows lie side by
// side, each with a chosen row; without it, which of them the arrow keys move
// is not seen. On the chosen row it takes the chosen text's colour, on another
// row the accent colour.
namespace RowFocusRing {

// Draws the ring when `option` is of the current row of a list that has the keyboard.
void paint(QPainter *painter, const QStyleOptionViewItem &option);

// The style's own rows, with the ring in place of the style's focus frame.
class Delegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace RowFocusRing
