#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <limits>

// One column description of a grid. An adaptive column stands for as many
// columns as fit the width, each at least `minimum` wide, sharing the width
// equally; the other kinds are one column each.
struct GridColumn
{
    enum class Kind { Fixed, Flexible, Adaptive };

    Kind kind = Kind::Flexible;
    qreal minimum = 10;
    qreal maximum = std::numeric_limits<qreal>::infinity();
    qreal spacing = 8;
    Qt::Alignment alignment = Qt::AlignCenter;

    static GridColumn adaptive(qreal minimum, qreal maximum = std::numeric_limits<qreal>::infinity());

    // For an adaptive column: how many columns fit in `width` (at least one),
    // and how wide each is.
    int columnCount(qreal width) const;
    qreal columnWidth(qreal width) const;
};
