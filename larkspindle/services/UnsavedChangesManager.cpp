#include "services/UnsavedChangesManager.h"

#include <QPointer>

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
    setPendingNavigationAction(std::move(action));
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
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
}

void UnsavedChangesManager::reset()
{
    setHasUnsavedChanges(false);
    // A dialog left open by a form that went away asks about nothing any more.
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
}
