/*
 * Keeps two separate registers of open edit forms, a set of keys for pop-out windows and a hash
 * from holder to key for main windows, and signals their changes. The ItemType overloads convert
 * to the raw string and forward, so both kinds of call reach the same entries. Reporting a
 * deletion only emits a signal and leaves both registers untouched.
 */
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
    // After two markOpen calls for "post:42", one markClosed already removes the key and isOpen
    // returns false.
    m_openPopoutItems.remove(popoutKey(itemType, itemId));
    emit openPopoutItemsChanged(m_openPopoutItems);
}

void PopoutWindowTracker::setFormItem(const QObject *holder, const QString &itemType, qint64 itemId)
{
    const QString key = popoutKey(itemType, itemId);
    const auto held = m_formItems.constFind(holder);
    if (held != m_formItems.constEnd() && *held == key)
        return;
    // Overwrites the holder's previous key, and does so before the signal, so a slot calling
    // formItemsElsewhere sees the new item.
    m_formItems.insert(holder, key);
    emit openFormItemsChanged();
}

void PopoutWindowTracker::clearFormItem(const QObject *holder)
{
    // The holder is just a hash key, never dereferenced, so this also works while it is being
    // destroyed.
    if (m_formItems.remove(holder))
        emit openFormItemsChanged();
}

QSet<QString> PopoutWindowTracker::formItemsElsewhere(const QObject *holder) const
{
    QSet<QString> keys;
    for (auto it = m_formItems.constBegin(); it != m_formItems.constEnd(); ++it) {
        // If two holders both show "post:42", each still gets that key, because the other's entry
        // counts.
        if (it.key() != holder)
            keys.insert(it.value());
    }
    return keys;
}

void PopoutWindowTracker::reportDeleted(ItemType itemType, qint64 itemId)
{
    reportDeleted(enumRawValue(itemType), itemId);
}

void PopoutWindowTracker::reportDeleted(const QString &itemType, qint64 itemId)
{
    emit itemDeleted(itemType, itemId);
}

void PopoutWindowTracker::settleUnsavedEdits(UnsavedChangesManager *own, bool includingPopouts,
                                             std::function<void()> proceed) const
{
    // Exactly one branch consumes `proceed`; `own` may run it later, once its edits are settled,
    // or drop it on a cancel.
    if (m_settleUnsavedEdits)
        m_settleUnsavedEdits(own, includingPopouts, std::move(proceed));
    else if (own)
        own->requestNavigation(std::move(proceed));
    else if (proceed)
        proceed();
}
