/*
 * Derives a column count from the width, then splits what the gaps leave equally.
 */
#include "components/list/GridColumn.h"

#include <cmath>

GridColumn GridColumn::adaptive(qreal minimum, qreal maximum)
{
    GridColumn column;
    column.kind = Kind::Adaptive;
    column.minimum = minimum;
    column.maximum = maximum;
    return column;
}

int GridColumn::columnCount(qreal width) const
{
    if (kind != Kind::Adaptive || width <= minimum)
        return 1;
    // n columns need n * minimum + (n - 1) * spacing.
    return qMax(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

qreal GridColumn::columnWidth(qreal width) const
{
    const int count = columnCount(width);
    // Width 100, minimum 30, spacing 8: 108 / 38 floors to 2 columns, each 92 / 2 = 46.
    const qreal shared = (width - (count - 1) * spacing) / count;
    // An adaptive column may shrink below its minimum when the width itself is smaller.
    return qBound(kind == Kind::Adaptive ? 0.0 : minimum, shared, maximum);
}
