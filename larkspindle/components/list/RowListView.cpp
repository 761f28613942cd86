#include "components/list/RowListView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>

RowListView::RowListView(QWidget *parent)
    : QListView(parent)
{
    setBatchSize(firstBatch);
}

void RowListView::placeRow(int row)
{
    if (!model() || visualRect(model()->index(row, 0)).isValid())
        return;
    m_onePass = true;
    doItemsLayout();
    m_onePass = false;
}

void RowListView::doItemsLayout()
{
    // In batches only from the top: laid out in batches, the rows are as
    // tall as the first batch for a moment, which would pull a list scrolled
    // further down back up.
    setLayoutMode(!m_onePass && verticalScrollBar()->value() == 0 ? Batched : SinglePass);
    QListView::doItemsLayout();
}

void RowListView::keyPressEvent(QKeyEvent *event)
{
    // Return opens the row the keys moved to, as Space does; the view would
    // only report it as activated and pass the key on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()
        && selectionModel() && state() != EditingState) {
        selectionModel()->select(currentIndex(), selectionCommand(currentIndex(), event));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
