#pragma once

#include "components/ViewEnvironment.h"
#include "models/ItemWindowData.h"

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

// The application object: owns the session manager, the main window's
// unsaved-changes guard, the pop-out window tracker and the updater for the
// whole process, and opens the main windows and the pop-out editor windows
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
    UnsavedChangesManager *unsavedChangesManager() const { return m_unsavedChangesManager; }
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
    // with unsaved edits (in the main window or a pop-out window) only after
    // that window's "Discard Changes?" was answered "Discard".
    void quit();
    // The desktop session is ending: true when it may end. With unsaved edits
    // and mayInteract() allowing it, the "Discard Changes?" dialog decides
    // before this returns (true only on "Discard").
    bool confirmEndingSession(const std::function<bool()> &mayInteract);

private:
    bool settlePopoutEdits(const std::function<void()> &retry);
    void followSession();
    void rememberPopoutWindows();
    void settleRestoredWindows();
    // Someone else signed in after the server ended the session: asks before
    // the ended session's unsaved edits go.
    void confirmPendingSignIn();
    bool hasUnsavedEdits() const;

    AuthManager *m_authManager;
    UnsavedChangesManager *m_unsavedChangesManager;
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
    // The user of the signed-in session, as last seen.
    std::optional<qint64> m_sessionUser;
    bool m_quitting = false;
    // Restored windows whose user has not signed in yet, the user who had
    // them open, and those closed meanwhile that come back for that user.
    QList<ItemWindowData> m_restoredWindows;
    std::optional<qint64> m_restoredUser;
    QList<ItemWindowData> m_heldWindows;
};
