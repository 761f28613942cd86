/*
 * Copies the updater's state at construction, then follows its signal, passing on only real
 * changes.
 */
#include "app/CheckForUpdatesViewModel.h"

#include "platform/Updater.h"

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater *updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
{
    connect(updater, &Updater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::setCanCheckForUpdates);
    // The signal reports later changes only, so the present value is read once here.
    setCanCheckForUpdates(updater->canCheckForUpdates());
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck)
{
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}
