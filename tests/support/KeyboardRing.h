#pragma once

#include "platform/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <algorithm>

// How plainly the row `index` of `view` shows that the view has the keyboard:
// the strongest contrast, along the row's edges, between the row painted
// while the view has the keyboard and while `elsewhere` has it. The view's
// window must be the active one.
inline qreal keyboardRingContrast(QAbstractItemView *view, const QModelIndex &index, QWidget *elsewhere)
{
    const auto painted = [view](QWidget *focused) {
        focused->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage without = painted(elsewhere);
    const QImage with = painted(view);
    const qreal ratio = with.devicePixelRatio();
    const QRect row = view->visualRect(index);
    qreal strongest = 1;
    const auto compare = [&](int x, int y) {
        const QPoint pixel = (QPointF(x, y) * ratio).toPoint();
        if (!with.rect().contains(pixel))
            return;
        strongest = std::max(strongest, Theme::contrastRatio(QColor(with.pixel(pixel)), QColor(without.pixel(pixel))));
    };
    // Across the left and the right edge half way down, and across the top edge half way along.
    for (int inset = 0; inset < 6; ++inset) {
        compare(row.left() + inset, row.center().y());
        compare(row.right() - inset, row.center().y());
        compare(row.center().x(), row.top() + inset);
    }
    return strongest;
}

// How plainly `widget` shows that it has the keyboard: the strongest
// contrast, across its edges a few pixels in and out, between its window
// painted while `widget` has the keyboard and while `elsewhere` has it. The
// window must be the active one. With `tabbedFrom`, the keyboard comes to
// `widget` by a Tab pressed there, as the user brings it (the style's own
// marks show only then); 0 when that Tab goes elsewhere.
inline qreal keyboardMarkContrast(QWidget *widget, QWidget *elsewhere, QWidget *tabbedFrom = nullptr)
{
    QWidget *window = widget->window();
    const auto painted = [window, tabbedFrom](QWidget *focused, bool byTab) {
        if (byTab && tabbedFrom) {
            tabbedFrom->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            focused->setFocus(Qt::TabFocusReason);
        }
        QApplication::processEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage without = painted(elsewhere, false);
    const QImage with = painted(widget, true);
    if (!widget->hasFocus())
        return 0;
    const qreal ratio = with.devicePixelRatio();
    const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    qreal strongest = 1;
    const auto compare = [&](int x, int y) {
        const QPoint pixel = (QPointF(x, y) * ratio).toPoint();
        if (!with.rect().contains(pixel))
            return;
        strongest = std::max(strongest, Theme::contrastRatio(QColor(with.pixel(pixel)), QColor(without.pixel(pixel))));
    };
    for (int inset = -3; inset < 4; ++inset) {
        compare(shown.left() + inset, shown.center().y());
        compare(shown.right() - inset, shown.center().y());
        compare(shown.center().x(), shown.top() + inset);
        compare(shown.center().x(), shown.bottom() - inset);
    }
    return strongest;
}
