/*
 * Works outwards from a widget through the nested scroll areas around it, either scrolling a caret
 * into view or testing whether it shows. Areas whose content does not contain the widget are
 * skipped.
 */
#include "components/editor/CaretInView.h"

namespace CaretInView {

bool bringIntoView(QWidget *widget, const QRect &caret)
{
    bool reached = true;
    QWidget *inner = widget;
    QRect rect = caret;
    for (QScrollArea *area = formArea(widget); area; area = formArea(area)) {
        QWidget *content = area->widget();
        if (!content || !content->isAncestorOf(inner))
            continue;
        const QRect inContent(inner->mapTo(content, rect.topLeft()), rect.size());
        // bottom() is inclusive: content 200 high has rows 0 to 199, so a bottom of 200 lies
        // beyond it.
        if (inContent.bottom() >= content->height())
            reached = false;
        const QPoint centre = inContent.center();
        // The margins count from the centre: a caret 20 high asks for 10 + 12 = 22 pixels above
        // and below.
        area->ensureVisible(centre.x(), centre.y(), inContent.width() / 2 + margin, inContent.height() / 2 + margin);
        // The form around this one sees the caret where this one shows it.
        rect = QRect(content->mapTo(area, inContent.topLeft()), inContent.size())
                   .intersected(area->viewport()->geometry());
        inner = area;
        if (rect.isEmpty())
            break;
    }
    return reached;
}

bool isInView(const QWidget *widget, const QRect &caret)
{
    const QWidget *window = widget->window();
    const QPoint middle = widget->mapTo(window, caret.center());
    for (QScrollArea *area = formArea(widget); area; area = formArea(area)) {
        const QWidget *content = area->widget();
        if (!content || !content->isAncestorOf(widget))
            continue;
        // Only the vertical position is tested.
        const int y = area->viewport()->mapFrom(window, middle).y();
        if (y < 0 || y >= area->viewport()->height())
            return false;
    }
    return true;
}

} // namespace CaretInView
