#pragma once

#include "components/ListColumn.h"
#include "components/list/TextRow.h"

#include <QAbstractItemView>

// Fills a list column's painting from a function that describes a row as a
// TextRow, for sections whose rows are text only.
template<class Item>
void useTextRows(ListColumnConfig<Item> &config, SectionState<Item> *state,
                 std::function<TextRow(const Item &, bool isSelected)> describe)
{
    config.paint = [state, describe](QPainter *painter, const QStyleOptionViewItem &option, const Item &item) {
        describe(item, state->selectedId() == state->idOf(item)).paint(painter, option.rect, option.palette);
    };
    config.sizeHint = [describe](const QStyleOptionViewItem &option, const Item &item) {
        // Rows span the view; the delegate adds its own padding of 16.
        int width = option.rect.width();
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            width = view->viewport()->width() - 16;
        width = std::max(width, 80);
        return QSize(width, describe(item, false).height(width));
    };
}
