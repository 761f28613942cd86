#include "app/CheckForUpdatesView.h"

#include "app/CheckForUpdatesViewModel.h"
#include "platform/Updater.h"

CheckForUpdatesView::CheckForUpdatesView(Updater *updater, QObject *parent)
    : QAction(tr("Check for Updates…"), parent)
    , m_viewModel(new CheckForUpdatesViewModel(updater, this))
{
    setObjectName(QStringLiteral("checkForUpdatesAction"));
    setMenuRole(QAction::ApplicationSpecificRole);
    setEnabled(m_viewModel->canCheckForUpdates());
    // Without a feed the command stays off for good; it says why where menus
    // show such notes (tooltip and status bar).
    if (updater && !updater->unavailableReason().isEmpty()) {
        setToolTip(updater->unavailableReason());
        setStatusTip(updater->unavailableReason());
    }
    connect(m_viewModel, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this, &QAction::setEnabled);
    connect(this, &QAction::triggered, this, [this] {
        if (Updater *target = m_viewModel->updater(); target && m_viewModel->canCheckForUpdates())
            target->checkForUpdates();
    });
}
