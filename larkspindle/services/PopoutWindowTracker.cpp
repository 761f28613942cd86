#include "services/PopoutWindowTracker.h"

#include "services/UnsavedChangesManager.h"

PopoutWindowTracker::PopoutWindowTracker(QObject *parent)
    : QObject(parent)
{
}

QString PopoutWindowTracker::popoutKey(const QString &itemType, qint64 itemId)
{
    return itemType + QLatin1Char(':') + QString::number(itemId);
}

QString PopoutWindowTracker::popoutKey(ItemType itemType, qint64 itemId)
{
    return popoutKey(enumRawValue(itemType), itemId);
}

bool PopoutWindowTracker::isOpen(ItemType itemType, qint64 itemId) const
{
    return isOpen(enumRawValue(itemType), itemId);
}

void PopoutWindowTracker::markOpen(ItemType itemType, qint64 itemId)
{
    markOpen(enumRawValue(itemType), itemId);
}

void PopoutWindowTracker::markClosed(ItemType itemType, qint64 itemId)
{
    markClosed(enumRawValue(itemType), itemId);
}

bool PopoutWindowTracker::isOpen(const QString &itemType, qint64 itemId) const
{
    return m_openPopoutItems.contains(popoutKey(itemType, itemId));
}

void PopoutWindowTracker::markOpen(const QString &itemType, qint64 itemId)
{
    m_openPopoutItems.insert(popoutKey(itemType, itemId));
    emit openPopoutItemsChanged(m_openPopoutItems);
}

void PopoutWindowTracker::markClosed(const QString &itemType, qint64 itemId)
{
    m_openPopoutItems.remove(popoutKey(itemType, itemId));
    emit openPopoutItemsChanged(m_openPopoutItems);
}

void PopoutWindowTracker::reportDeleted(ItemType itemType, qint64 itemId)
{
    emit itemDeleted(enumRawValue(itemType), itemId);
}

void PopoutWindowTracker::settleUnsavedEdits(UnsavedChangesManager *own, bool includingPopouts,
                                             std::function<void()> proceed) const
{
    if (m_settleUnsavedEdits)
        m_settleUnsavedEdits(own, includingPopouts, std::move(proceed));
    else if (own)
        own->requestNavigation(std::move(proceed));
    else if (proceed)
        proceed();
}
