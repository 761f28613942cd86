#pragma once

#include "components/list/ListColumn.h"
#include "components/list/TextRow.h"

#include <QAbstractItemView>

// Fills a list column's painting from a function that describes a row as a
// TextRow, for sections whose rows are text only.
// With `images`, the rows' pictures are loaded as rows get painted; the list
// follows them with RowImages::follow (see followRowImages). With
// `describeForHeight`, rows are measured from that description (RowUse::Measuring).
template<class Item>
void useTextRows(ListColumnConfig<Item> &config, SectionState<Item> *state,
                 std::function<TextRow(const Item &, bool isSelected)> describe, RowImages *images = nullptr,
                 std::function<TextRow(const Item &, bool isSelected)> describeForHeight = {})
{
    config.paint = [state, describe, images](QPainter *painter, const QStyleOptionViewItem &option,
                                             const Item &item) {
        TextRow row = describe(item, state->selectedId() == state->idOf(item));
        if (images)
            row.resolveImages(*images, option.palette);
        row.paint(painter, option.rect, option.palette);
    };
    if (!describeForHeight)
        describeForHeight = describe;
    config.sizeHint = [describe = describeForHeight](const QStyleOptionViewItem &option, const Item &item) {
        // Rows span the view; the delegate adds its own padding of 16.
        int width = option.rect.width();
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            width = view->viewport()->width() - 16;
        width = std::max(width, 80);
        return QSize(width, describe(item, false).height(width));
    };
}

// Repaints `column` as its rows' pictures arrive and keeps the loads to the rows on screen.
template<class Item>
void followRowImages(RowImages *images, ListColumn<Item> *column,
                     std::function<TextRow(const Item &, bool isSelected)> describe)
{
    images->follow(column->listView(), [column, describe](int row) {
        return describe(column->shownRow(row), false).imageUrls();
    });
}
