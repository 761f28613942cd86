#pragma once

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

// Gives the hidden `window` its kept place, fitted onto a screen that is
// there, or, without one, `preferred` fitted to the available area of
// `screen` (the primary screen when null), centred.
void open(QWidget *window, const std::optional<Place> &kept, QSize preferred, QScreen *screen = nullptr);

// The most the inside of `window` may take on its screen: the screen's
// available area less the window's frame (a likely frame before it is mapped).
QSize roomInside(const QWidget *window);

// The place of `window` to keep.
Place placeOf(const QWidget *window);

} // namespace WindowPlacement
