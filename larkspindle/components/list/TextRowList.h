#pragma once

#include "components/list/ListColumn.h"
#include "components/list/TextRow.h"
#include "components/widgets/SelectionSpring.h"

#include <QHash>

#include <memory>
#include <utility>

// The width text rows are measured for.
inline int measuredRowWidth(const QStyleOptionViewItem &option)
{
    return ListColumnDelegate::contentWidth(option, 80);
}

// Fills a list column's painting from a function that describes a row as a
// TextRow, for sections whose rows are text only.
// With `images`, the rows' pictures are loaded as rows get painted; the list
// follows them with RowImages::follow (see followRowImages). With
// `describeForHeight`, rows are measured from that description (RowUse::Measuring).
template<class Item>
void useTextRows(ListColumnConfig<Item> &config,
                 std::function<TextRow(const Item &, bool isSelected)> describe, RowImages *images = nullptr,
                 std::function<TextRow(const Item &, bool isSelected)> describeForHeight = {})
{
    config.paint = [describe, images](QPainter *painter, const QStyleOptionViewItem &option, const Item &item) {
        // The row's colours follow the highlight drawn under it.
        TextRow row = describe(item, bool(option.state & QStyle::State_Selected));
        row.badgeSelection = SelectionSprings::forRow(option, row.isSelected);
        if (images)
            row.resolveImages(*images, option.palette);
        row.paint(painter, option.rect, option.palette);
    };
    if (!describeForHeight)
        describeForHeight = describe;
    config.sizeHint = [describe = describeForHeight](const QStyleOptionViewItem &option, const Item &item) {
        const int width = measuredRowWidth(option);
        return QSize(width, describe(item, false).height(width));
    };
}

// For rows whose height follows only a few traits of theirs (none of their
// texts wraps): `shapeOf` numbers a row's traits, and the rows of one shape
// are measured once, by the text rows' sizeHint already set, for each width of the rows
// and font of the list. A list of thousands of rows then measures a handful.
template<class Item>
void measureByShape(ListColumnConfig<Item> &config, std::function<int(const Item &)> shapeOf)
{
    struct Measured
    {
        QFont font;
        QHash<std::pair<int, int>, QSize> sizes; // by shape and width
    };
    auto measured = std::make_shared<Measured>();
    config.sizeHint = [measure = config.sizeHint, shapeOf = std::move(shapeOf),
                       measured](const QStyleOptionViewItem &option, const Item &item) {
        // The view's font, which follows the application's (see ListColumn::rowSize).
        if (measured->font != option.font) {
            measured->font = option.font;
            measured->sizes.clear();
        }
        const std::pair<int, int> key(shapeOf(item), measuredRowWidth(option));
        auto found = measured->sizes.constFind(key);
        if (found == measured->sizes.cend())
            found = measured->sizes.insert(key, measure(option, item));
        return *found;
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
