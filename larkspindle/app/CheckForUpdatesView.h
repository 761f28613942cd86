#pragma once

#include <QAction>

class CheckForUpdatesViewModel;
class Updater;

// The "Check for Updates…" menu command: enabled while the updater may start
// a check, and starting one when chosen.
class CheckForUpdatesView : public QAction
{
    Q_OBJECT
public:
    CheckForUpdatesView(Updater *updater, QObject *parent);

    CheckForUpdatesViewModel *viewModel() const { return m_viewModel; }

private:
    CheckForUpdatesViewModel *m_viewModel;
};
