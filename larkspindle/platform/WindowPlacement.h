#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

// Where a top-level window opens: where the user left it when that place is
// still on a screen, fitted into the screen's available area otherwise, and
// at its preferred size, centred, the first time.
namespace WindowPlacement {

// A window's place as kept between starts: its inside (without the frame)
// while not maximised, and whether it is maximised.
struct Place
{
    QRect geometry;
    bool maximized = false;

    bool operator==(const Place &) const = default;
};

// `wanted` (a window's inside) no larger than `available` less the `frame`
// (never below `minimum`), and moved just enough for its frame to lie inside
// `available`.
QRect fitted(QRect wanted, const QRect &available, const QMargins &frame, const QSize &minimum = {});

// The screen that shows most of `geometry`; the primary screen when none does.
QScreen *screenFor(const QRect &geometry);

// `wanted` stepped right and down by `step` for as long as it would open
// where a window of `taken` opened (their top-left corners less than a step
// apart), as windows cascade; a step that would leave `inside` starts again
// at its top or left edge. Within `inside` when `wanted` fits there. A window
// too large to step off the others within `inside` gives up a step of its
// width or height for each window before it, down to `minimum`.
QRect cascaded(QRect wanted, const QList<QRect> &taken, const QRect &inside, int step, QSize minimum = {});

// Gives the hidden `window` its kept place, fitted onto a screen that is
// there, or, without one, `preferred` fitted to the available area of
// `screen` (the primary screen when null), centred. A place of its own
// making, or a kept one the screen made it move, is stepped off the places
// of the windows in `taken` (the app's other windows of its kind).
void open(QWidget *window, const std::optional<Place> &kept, QSize preferred, QScreen *screen = nullptr,
          const QList<QRect> &taken = {});

// The most the inside of `window` may take on its screen: the screen's
// available area less the window's frame (a likely frame before it is mapped).
QSize roomInside(const QWidget *window);

// The place of `window` to keep.
Place placeOf(const QWidget *window);

} // namespace WindowPlacement
