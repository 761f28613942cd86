#pragma once

#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

// A Markdown editor is as tall as its text, so the form around it scrolls
// instead of the editor: the form keeps the caret's line in view, and PageUp
// and PageDown move by what the form shows. The inline parts serve the rich
// editor's library too, which links nothing of the application.
namespace CaretInView {

// The room kept between the caret's line and the edge of the form's view.
constexpr int margin = 12;

// The scroll area of the form around `widget`; none outside a form.
inline QScrollArea *formArea(const QWidget *widget)
{
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor))
            return area;
    }
    return nullptr;
}

// How far PageUp and PageDown move the caret in an editor inside a form:
// about the height the form shows, keeping a line or two of the last page in
// view, as a browser does; 0 outside a form.
inline int pageStep(const QWidget *widget)
{
    const QScrollArea *area = formArea(widget);
    return area ? std::max(area->viewport()->height() * 7 / 8, 1) : 0;
}

// Scrolls the form around `widget` by a page step, down or up, as far as it
// goes. With `withinWidget`, no further than brings the widget's end (going
// up, its start) to the edge of the form's view: a page key in an editor whose
// end is in view takes the caret there and leaves the form where it is.
inline void scrollFormByPage(const QWidget *widget, bool down, bool withinWidget = false)
{
    QScrollArea *area = formArea(widget);
    if (!area)
        return;
    int step = pageStep(widget);
    if (withinWidget && area->widget() && area->widget()->isAncestorOf(widget)) {
        const QRect inView(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        const int toEdge = down ? inView.bottom() + 1 - area->viewport()->height() : -inView.top();
        step = std::clamp(toEdge, 0, step);
    }
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (down ? step : -step));
}

// Scrolls every form around `widget` (a form inside a sheet's scroll area
// included) as little as brings `caret`, in `widget`'s coordinates, into its
// view with the margin around it; a caret in view moves nothing. False while
// a form's content does not reach the caret yet, as when the editor has just
// grown and the layout around it has still to follow: asked again then.
bool bringIntoView(QWidget *widget, const QRect &caret);

// Whether the middle of `caret`'s line, in `widget`'s coordinates, is within
// the view of every form around `widget`.
bool isInView(const QWidget *widget, const QRect &caret);

} // namespace CaretInView
