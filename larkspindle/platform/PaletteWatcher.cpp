/*
 * Listens on the application object for palette changes and runs a stored callback; the watcher is
 * a child of the context object, so both end together.
 */
#include "platform/PaletteWatcher.h"

#include <QCoreApplication>
#include <QEvent>

PaletteWatcher::PaletteWatcher(QObject *context, std::function<void()> refresh)
    : QObject(context)
    , m_refresh(std::move(refresh))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void PaletteWatcher::follow(QObject *context, std::function<void()> refresh)
{
    new PaletteWatcher(context, std::move(refresh));
}

bool PaletteWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        m_refresh();
    // False lets the event go on to its receiver; the filter only listens.
    return false;
}
