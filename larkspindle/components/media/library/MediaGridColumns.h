#pragma once

#include "components/list/GridColumn.h"

#include <QList>

// The column layout of every media grid: one adaptive column kind, each
// column at least 120 wide with no maximum.
const QList<GridColumn> &mediaGridColumns();
