#pragma once

#include "components/ViewEnvironment.h"
#include "models/ItemWindowData.h"
#include "services/UnsavedChangesManager.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class BackendClient;
class MainWindow;
class PopoutWindow;
class QSettings;
class QWidget;
class Updater;
class WindowRestoration;

// The application object: owns the session manager, the pop-out window
// tracker and the updater for the whole process, and opens the main windows
// (each with its own unsaved-changes guard) and the pop-out editor windows
// (one per ItemWindowData value).
class LarkspindleApp : public QObject
{
    Q_OBJECT
public:
    // Starts following the client's session at once. Settings hold the
    // remembered pop-out windows (the application's settings when null).
    explicit LarkspindleApp(BackendClient &client, Updater *updater = nullptr, QSettings *settings = nullptr,
                            QObject *parent = nullptr);
    ~LarkspindleApp() override;

    ViewEnvironment environment() const;
    AuthManager *authManager() const { return m_authManager; }
    PopoutWindowTracker *popoutWindowTracker() const { return m_popoutWindowTracker; }
    Updater *updater() const { return m_updater; }

    MainWindow *openMainWindow();
    // Shows the window of this value's item, creating it when none is open.
    // Every pop-out window closes when the signed-in user signs out or changes.
    PopoutWindow *openPopoutWindow(const ItemWindowData &windowData);
    // Reopens the pop-out windows that were open at the last quit. They stay
    // only for the user who had them open: while nobody is signed in (a stored
    // session the server refused) they close and wait for that user; another
    // user's sign-in forgets them.
    void restoreWindows();

    QList<MainWindow *> mainWindows() const;
    QList<PopoutWindow *> popoutWindows() const;

    void showAbout(QWidget *parent);
    // Remembers the open pop-out windows, then closes everything and quits;
    // with unsaved edits (in any main or pop-out window) only after each such
    // window's "Discard Changes?" was answered "Discard".
    void quit();
    // The desktop session is ending: true when it may end. With unsaved edits
    // and mayInteract() allowing it, each window's "Discard Changes?" dialog
    // decides before this returns (true only when all said "Discard"). The
    // edits stay marked until the application really quits, so a logout that
    // is cancelled later leaves every form guarded.
    bool confirmEndingSession(const std::function<bool()> &mayInteract);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks every window with unsaved edits (`first` first; the pop-out windows
    // only with `includingPopouts`), one after the other, then runs `proceed`
    // or, on a "Cancel", `cancelled`; `agreed` says what the windows keep
    // once all agreed. One such round at a time: false when another one is
    // still asking.
    bool settleEdits(UnsavedChangesManager *first, bool includingPopouts, std::function<void()> proceed,
                     std::function<void()> cancelled = {},
                     UnsavedChangesManager::Agreed agreed = UnsavedChangesManager::Agreed::GiveUp);
    QList<QPointer<UnsavedChangesManager>> guards(bool includingPopouts) const;
    void followSession();
    void rememberPopoutWindows();
    // Opens kept pop-out windows, each at its kept place, and remembers them once all are open.
    void openKeptWindows(QList<ItemWindowData> values);
    void settleRestoredWindows();
    // Someone else signed in after the server ended the session: asks before
    // the ended session's unsaved edits go.
    void confirmPendingSignIn();
    QCoro::Task<void> takeEditsThenConfirmSignIn();
    bool hasUnsavedEdits() const;

    AuthManager *m_authManager;
    PopoutWindowTracker *m_popoutWindowTracker;
    Updater *m_updater;
    std::unique_ptr<WindowRestoration> m_restoration;
    // As QObjects: a window is removed while QWidget's destructor runs, when a
    // QPointer<MainWindow> could only hand it out through an invalid downcast.
    QList<QPointer<QObject>> m_mainWindows;
    struct OpenPopout
    {
        ItemWindowData windowData;
        QPointer<PopoutWindow> window;
    };
    QList<OpenPopout> m_popoutWindows;
    bool m_takingEditsForSignIn = false;
    // The user of the signed-in session, as last seen.
    std::optional<qint64> m_sessionUser;
    bool m_quitting = false;
    // The kept windows are opening one by one: what is open is not yet what is kept.
    bool m_restoring = false;
    // Restored windows whose user has not signed in yet, the user who had
    // them open, and those closed meanwhile that come back for that user.
    QList<ItemWindowData> m_restoredWindows;
    std::optional<qint64> m_restoredUser;
    QList<ItemWindowData> m_heldWindows;
    // A round of "Discard Changes?" questions is running.
    bool m_settling = false;
    // The desktop session was allowed to end with the edits of these windows given up.
    bool m_editsGivenUp = false;
};
