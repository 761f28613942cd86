#include "services/UnsavedChangesManager.h"

#include <QPointer>

#include <memory>

UnsavedChangesManager::UnsavedChangesManager(QObject *parent)
    : QObject(parent)
{
}

void UnsavedChangesManager::setHasUnsavedChanges(bool value)
{
    if (m_hasUnsavedChanges == value)
        return;
    m_hasUnsavedChanges = value;
    emit hasUnsavedChangesChanged(value);
}

void UnsavedChangesManager::setShowingDiscardConfirmation(bool value)
{
    if (m_showingDiscardConfirmation == value)
        return;
    m_showingDiscardConfirmation = value;
    emit showingDiscardConfirmationChanged(value);
}

void UnsavedChangesManager::setPendingNavigationAction(NavigationAction action)
{
    m_pendingNavigationAction = std::move(action);
    emit pendingNavigationActionChanged();
}

void UnsavedChangesManager::requestNavigation(NavigationAction action)
{
    if (!m_hasUnsavedChanges) {
        if (action)
            action();
        return;
    }
    const bool replaces = bool(m_pendingNavigationAction);
    setPendingNavigationAction(std::move(action));
    if (replaces)
        emit navigationCancelled();
    setShowingDiscardConfirmation(true);
}

void UnsavedChangesManager::confirmDiscard()
{
    setHasUnsavedChanges(false);
    setShowingDiscardConfirmation(false);
    // Run a copy: the action may park a new one or close the window that owns us.
    const NavigationAction action = m_pendingNavigationAction;
    QPointer<UnsavedChangesManager> self(this);
    if (action)
        action();
    if (self)
        setPendingNavigationAction({});
}

void UnsavedChangesManager::cancelNavigation()
{
    const bool dropped = bool(m_pendingNavigationAction);
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
    if (dropped)
        emit navigationCancelled();
}

void UnsavedChangesManager::reset()
{
    setHasUnsavedChanges(false);
    // A dialog left open by a form that went away asks about nothing any more.
    const bool dropped = bool(m_pendingNavigationAction);
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
    if (dropped)
        emit navigationCancelled();
}

namespace {

struct SettleRound
{
    QList<QPointer<UnsavedChangesManager>> waiting;
    QList<QPointer<UnsavedChangesManager>> agreed;
    std::function<void(UnsavedChangesManager *)> present;
    std::function<void()> proceed;
    std::function<void()> cancelled;
    QList<QMetaObject::Connection> watching;
    bool over = false;
};

void stopWatching(SettleRound &round)
{
    for (const QMetaObject::Connection &connection : std::as_const(round.watching))
        QObject::disconnect(connection);
    round.watching.clear();
}

void askNext(const std::shared_ptr<SettleRound> &round)
{
    while (!round->waiting.isEmpty()) {
        const QPointer<UnsavedChangesManager> guard = round->waiting.takeFirst();
        if (!guard || !guard->hasUnsavedChanges())
            continue;
        if (round->present)
            round->present(guard);
        const auto cancel = [round] {
            if (round->over)
                return;
            round->over = true;
            stopWatching(*round);
            if (round->cancelled)
                round->cancelled();
        };
        guard->requestNavigation([round, guard] {
            stopWatching(*round);
            if (round->over || !guard)
                return;
            // Still marked until every window agreed: a later "Cancel" must find this form guarded.
            guard->setHasUnsavedChanges(true);
            round->agreed.append(guard);
            askNext(round);
        });
        // Watched from here on: the request itself may have replaced a question of the window's own.
        round->watching.append(QObject::connect(guard, &UnsavedChangesManager::navigationCancelled, cancel));
        round->watching.append(QObject::connect(guard, &QObject::destroyed, cancel));
        return;
    }
    round->over = true;
    for (const QPointer<UnsavedChangesManager> &guard : std::as_const(round->agreed)) {
        if (guard)
            guard->setHasUnsavedChanges(false);
    }
    if (round->proceed)
        round->proceed();
}

} // namespace

void UnsavedChangesManager::settleAll(const QList<QPointer<UnsavedChangesManager>> &guards,
                                      const std::function<void(UnsavedChangesManager *)> &present,
                                      std::function<void()> proceed, std::function<void()> cancelled)
{
    auto round = std::make_shared<SettleRound>();
    for (const QPointer<UnsavedChangesManager> &guard : guards) {
        if (guard && !round->waiting.contains(guard))
            round->waiting.append(guard);
    }
    round->present = present;
    round->proceed = std::move(proceed);
    round->cancelled = std::move(cancelled);
    askNext(round);
}
