/*
 * Builds the shared column list once, on the first call.
 */
#include "components/media/library/MediaGridColumns.h"

const QList<GridColumn> &mediaGridColumns()
{
    static const QList<GridColumn> columns{GridColumn::adaptive(120)};
    return columns;
}
