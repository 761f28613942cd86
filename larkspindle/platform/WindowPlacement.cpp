#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {

namespace {

// A title bar and thin edges: a window manager moves a window whose frame is
// larger back into the work area.
QMargins likelyFrame(const QWidget *window)
{
    const int titleBar = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 30);
    return QMargins(4, titleBar + 4, 4, 4);
}

// The frame the window system will put around `window`. Before a window is
// mapped its frame is not known: that of another window of ours then, or a
// likely one.
QMargins frameAround(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const QWindow *handle = other->windowHandle();
        if (other != window && other->isVisible() && handle && !handle->frameMargins().isNull())
            return handle->frameMargins();
    }
    return likelyFrame(window);
}

} // namespace

QRect fitted(QRect wanted, const QRect &available, const QMargins &frame, const QSize &minimum)
{
    const QRect inside = available.marginsRemoved(frame);
    wanted.setSize(wanted.size().boundedTo(inside.size()).expandedTo(minimum));
    // Right and bottom first: a window larger than the area keeps its title
    // bar and its left edge on the screen.
    if (wanted.right() > inside.right())
        wanted.moveRight(inside.right());
    if (wanted.bottom() > inside.bottom())
        wanted.moveBottom(inside.bottom());
    if (wanted.left() < inside.left())
        wanted.moveLeft(inside.left());
    if (wanted.top() < inside.top())
        wanted.moveTop(inside.top());
    return wanted;
}

QRect cascaded(QRect wanted, const QList<QRect> &taken, const QRect &inside, int step, QSize minimum)
{
    const auto isTaken = [&taken, step](const QRect &place) {
        return std::any_of(taken.cbegin(), taken.cend(), [&place, step](const QRect &other) {
            return (other.topLeft() - place.topLeft()).manhattanLength() < step;
        });
    };
    // A window whose place is free opens there, at the size it asked for.
    if (!isTaken(wanted))
        return wanted;
    // A window that fills the area could only open over the one before it:
    // it gives up room to step off the others (a few steps at the most).
    const int room = step * int(std::min<qsizetype>(taken.size(), 4));
    if (wanted.width() + step > inside.width())
        wanted.setWidth(std::max(std::min(wanted.width(), inside.width() - room), minimum.width()));
    if (wanted.height() + step > inside.height())
        wanted.setHeight(std::max(std::min(wanted.height(), inside.height() - room), minimum.height()));
    // A screen crowded with windows ends the search somewhere all the same.
    for (int tries = 0; tries < 200 && isTaken(wanted); ++tries) {
        wanted.translate(step, step);
        if (wanted.bottom() > inside.bottom())
            wanted.moveTop(inside.top());
        if (wanted.right() > inside.right())
            wanted.moveLeft(inside.left());
    }
    return wanted;
}

QScreen *screenFor(const QRect &geometry)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(geometry);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

void open(QWidget *window, const std::optional<Place> &kept, QSize preferred, QScreen *screen,
          const QList<QRect> &taken)
{
    // Views fit their minimum sizes to the screen once they know their window.
    window->ensurePolished();
    const QMargins frame = frameAround(window);
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    // A second window opened where the first one did would hide it whole:
    // each steps off the last by a title bar's height.
    const int step = std::max(frame.top(), 24);
    const auto offTheOthers = [&](const QRect &place, const QRect &available) {
        return fitted(cascaded(place, taken, available.marginsRemoved(frame), step, minimum), available, frame,
                      minimum);
    };
    if (kept && kept->geometry.isValid()) {
        const QRect available = screenFor(kept->geometry)->availableGeometry();
        QRect place = fitted(kept->geometry, available, frame, minimum);
        // Places kept apart on a larger screen can be fitted into this one's
        // corner one over the other: one the screen moved steps off the others.
        if (place != kept->geometry)
            place = offTheOthers(place, available);
        window->setGeometry(place);
        if (kept->maximized)
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    QRect centred(QPoint(), preferred.boundedTo(available.marginsRemoved(frame).size()).expandedTo(minimum));
    centred.moveCenter(available.marginsRemoved(frame).center());
    centred = fitted(centred, available, frame, minimum);
    window->setGeometry(offTheOthers(centred, available));
}

QSize roomInside(const QWidget *window)
{
    // Never more than the window was fitted to before its frame was known:
    // a window grown to a minimum taken from this keeps within the screen.
    const QMargins frame = frameAround(window) | likelyFrame(window);
    return window->screen()->availableGeometry().marginsRemoved(frame).size();
}

Place placeOf(const QWidget *window)
{
    return Place{window->normalGeometry(), window->isMaximized()};
}

} // namespace WindowPlacement
