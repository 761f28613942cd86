#include "components/widgets/FocusChain.h"

#include <QList>
#include <QWidget>

#include <algorithm>

namespace FocusChain {

namespace {

bool within(const QWidget *widget, const QWidget *outer)
{
    return widget == outer || outer->isAncestorOf(widget);
}

// The Tab stops of `outer`, in the chain's order. One that hands the
// keyboard to a control inside it (a spin box to its text) stands for both:
// Qt moves the two together.
QList<QWidget *> stopsOf(QWidget *outer)
{
    QList<QWidget *> stops;
    QWidget *const start = outer->window();
    QWidget *widget = start;
    do {
        if (within(widget, outer) && widget->focusPolicy() != Qt::NoFocus) {
            const bool movesWithAnother = std::any_of(stops.cbegin(), stops.cend(), [widget](const QWidget *stop) {
                return stop->isAncestorOf(widget) && stop->focusProxy() && stop->isAncestorOf(stop->focusProxy());
            });
            if (!movesWithAnother)
                stops.append(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    return stops;
}

// Puts the stops of `added` one after another behind `anchor`, a Tab stop.
void placeBehind(QWidget *anchor, QWidget *added)
{
    if (!anchor)
        return;
    for (QWidget *stop : stopsOf(added)) {
        QWidget::setTabOrder(anchor, stop);
        anchor = stop;
    }
}

// The nearest Tab stop before `widget` in the chain that is not part of `added`.
QWidget *stopBefore(QWidget *widget, const QWidget *added)
{
    for (QWidget *previous = widget->previousInFocusChain(); previous && previous != widget;
         previous = previous->previousInFocusChain()) {
        if (previous->focusPolicy() != Qt::NoFocus && !within(previous, added))
            return previous;
    }
    return nullptr;
}

} // namespace

void placeBefore(QWidget *added, QWidget *next)
{
    if (!added || !next || added->window() != next->window())
        return;
    const QList<QWidget *> stops = stopsOf(next);
    placeBehind(stopBefore(stops.isEmpty() ? next : stops.first(), added), added);
}

void placeAfter(QWidget *added, QWidget *previous)
{
    if (!added || !previous || added->window() != previous->window())
        return;
    const QList<QWidget *> stops = stopsOf(previous);
    QWidget *anchor = stops.isEmpty() ? stopBefore(previous, added) : stops.last();
    // The last stop of a control that hands the keyboard on is the one it hands it to.
    if (anchor && anchor->focusProxy() && anchor->isAncestorOf(anchor->focusProxy()))
        anchor = anchor->focusProxy();
    placeBehind(anchor, added);
}

} // namespace FocusChain
