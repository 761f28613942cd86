/*
 * Holds a cached flag fed by the updater's signal, so readers need not ask the updater itself.
 */
#pragma once

#include <QObject>
#include <QPointer>

class Updater;

// Mirrors the updater's can-check state for the menu command.
class CheckForUpdatesViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit CheckForUpdatesViewModel(Updater *updater, QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    Updater *updater() const { return m_updater; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheckForUpdates(bool canCheck);

    bool m_canCheckForUpdates = false;
    // Becomes null when the updater is destroyed, so whoever calls updater() must check the
    // result.
    QPointer<Updater> m_updater;
};
