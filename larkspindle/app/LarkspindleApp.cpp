#include "app/LarkspindleApp.h"

#include "BuildConfig.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/PopoutWindow.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "platform/UpdateResultDialog.h"
#include "platform/Updater.h"
#include "services/WindowRestoration.h"
#include "services/AuthManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>

LarkspindleApp::LarkspindleApp(BackendClient &client, Updater *updater, QSettings *settings, QObject *parent)
    : QObject(parent)
    , m_authManager(new AuthManager(client, this))
    , m_unsavedChangesManager(new UnsavedChangesManager(this))
    , m_popoutWindowTracker(new PopoutWindowTracker(this))
    , m_updater(updater ? updater : new Updater(this))
    , m_restoration(std::make_unique<WindowRestoration>(settings))
{
    m_updater->setParent(this);
    // Signing out asks the pop-out windows about their unsaved edits too.
    m_popoutWindowTracker->setUnsavedEditsCheck(
        [this](const std::function<void()> &retry) { return settlePopoutEdits(retry); });
    // The updater's own window for what a check found.
    connect(m_updater, &Updater::checkFinished, this, [](const Updater::CheckResult &result) {
        auto *dialog = new UpdateResultDialog(result, QApplication::activeWindow());
        dialog->show();
    });
    connect(m_authManager, &AuthManager::authStateChanged, this, &LarkspindleApp::followSession);
    connect(m_authManager, &AuthManager::pendingSignInChanged, this, &LarkspindleApp::confirmPendingSignIn);
    // Ending the desktop session asks about unsaved edits where the session
    // lets the app ask, and keeps the pop-out windows for next time.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!confirmEndingSession([&manager] { return manager.allowsInteraction(); })) {
            manager.cancel();
            return;
        }
        m_quitting = true;
    });
}

LarkspindleApp::~LarkspindleApp()
{
    m_quitting = true;
    // Windows go first: their views still talk to the shared objects.
    const QList<OpenPopout> popouts = std::exchange(m_popoutWindows, {});
    for (const OpenPopout &popout : popouts)
        delete popout.window.data();
    const QList<QPointer<QObject>> mainWindows = std::exchange(m_mainWindows, {});
    for (const QPointer<QObject> &window : mainWindows)
        delete window.data();
}

ViewEnvironment LarkspindleApp::environment() const
{
    return ViewEnvironment{m_authManager, m_unsavedChangesManager, m_popoutWindowTracker, false};
}

MainWindow *LarkspindleApp::openMainWindow()
{
    auto *window = new MainWindow(*this);
    m_mainWindows.append(window);
    // A widget announces its destruction from QWidget's destructor, when it is no
    // MainWindow any more: compared as a QObject, never cast back.
    const QObject *gone = window;
    connect(window, &QObject::destroyed, this, [this, gone] {
        m_mainWindows.removeIf([gone](const QPointer<QObject> &entry) { return entry.isNull() || entry.data() == gone; });
    });
    window->show();
    return window;
}

PopoutWindow *LarkspindleApp::openPopoutWindow(const ItemWindowData &windowData)
{
    // One window per item, whichever website the request names.
    for (const OpenPopout &popout : std::as_const(m_popoutWindows)) {
        if (popout.windowData.itemType == windowData.itemType && popout.windowData.itemId == windowData.itemId
            && popout.window) {
            popout.window->show();
            popout.window->raise();
            popout.window->activateWindow();
            return popout.window;
        }
    }
    auto *window = new PopoutWindow(environment(), windowData);
    m_popoutWindows.append({windowData, window});
    connect(window, &QObject::destroyed, this, [this, windowData] {
        m_popoutWindows.removeIf([&](const OpenPopout &entry) { return entry.windowData == windowData; });
        rememberPopoutWindows();
    });
    window->show();
    rememberPopoutWindows();
    return window;
}

void LarkspindleApp::restoreWindows()
{
    m_restoredUser = m_restoration->popoutWindowsUser();
    m_restoredWindows = m_restoration->popoutWindows();
    for (const ItemWindowData &value : std::as_const(m_restoredWindows))
        openPopoutWindow(value);
    if (m_authManager->authState().kind() != AuthState::Case::Loading)
        settleRestoredWindows();
}

void LarkspindleApp::settleRestoredWindows()
{
    // Whose they were is not known (remembered before that was kept): as they are.
    if (!m_restoredUser)
        m_restoredWindows.clear();
    if (m_restoredWindows.isEmpty() && m_heldWindows.isEmpty())
        return;
    if (m_sessionUser == m_restoredUser) {
        m_restoredWindows.clear();
        for (const ItemWindowData &value : std::exchange(m_heldWindows, {}))
            openPopoutWindow(value);
        return;
    }
    // Nobody signed in yet, or someone else: not theirs to see. While nobody
    // is signed in they are kept for their user; another user forgets them.
    const QList<ItemWindowData> restored = std::exchange(m_restoredWindows, {});
    if (m_sessionUser)
        m_heldWindows.clear();
    else
        m_heldWindows += restored;
    for (PopoutWindow *window : popoutWindows()) {
        if (restored.contains(window->windowData()))
            window->closeWithoutAsking();
    }
    rememberPopoutWindows();
}

QList<MainWindow *> LarkspindleApp::mainWindows() const
{
    QList<MainWindow *> windows;
    for (const QPointer<QObject> &window : m_mainWindows) {
        if (window)
            windows.append(static_cast<MainWindow *>(window.data()));
    }
    return windows;
}

QList<PopoutWindow *> LarkspindleApp::popoutWindows() const
{
    QList<PopoutWindow *> windows;
    for (const OpenPopout &popout : m_popoutWindows) {
        if (popout.window)
            windows.append(popout.window);
    }
    return windows;
}

void LarkspindleApp::followSession()
{
    const AuthState &state = m_authManager->authState();
    std::optional<qint64> user;
    if (state.isSignedIn())
        user = state.user().id;
    else if (state.kind() == AuthState::Case::Loading)
        return;
    // Signing out, or another user signing in, ends every pop-out window: what
    // they show belongs to the session that has gone.
    if (m_sessionUser && m_sessionUser != user) {
        for (PopoutWindow *window : popoutWindows())
            window->closeWithoutAsking();
    }
    m_sessionUser = user;
    settleRestoredWindows();
}

bool LarkspindleApp::hasUnsavedEdits() const
{
    if (m_unsavedChangesManager->hasUnsavedChanges())
        return true;
    for (PopoutWindow *window : popoutWindows()) {
        if (window->unsavedChangesManager()->hasUnsavedChanges())
            return true;
    }
    return false;
}

void LarkspindleApp::confirmPendingSignIn()
{
    if (!m_authManager->hasPendingSignIn())
        return;
    if (!hasUnsavedEdits()) {
        m_authManager->acceptPendingSignIn();
        return;
    }
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Discard Changes?"),
                                   tr("You signed in as a different user. The unsaved changes made before the session "
                                      "ended will be discarded."),
                                   QMessageBox::NoButton, QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("otherUserDiscardDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *discard = dialog->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardButton"));
    QPushButton *cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    QPointer<AuthManager> auth(m_authManager);
    connect(dialog, &QDialog::finished, this, [this, dialog, discard, auth] {
        if (!auth || !auth->hasPendingSignIn())
            return;
        if (dialog->clickedButton() != discard) {
            auth->refusePendingSignIn();
            return;
        }
        // Nothing asks again on the way out: the answer was given here.
        m_unsavedChangesManager->reset();
        for (PopoutWindow *window : popoutWindows())
            window->unsavedChangesManager()->reset();
        auth->acceptPendingSignIn();
    });
    dialog->open();
}

void LarkspindleApp::rememberPopoutWindows()
{
    // While quitting, windows close one by one; what was open at the quit
    // is what comes back.
    if (m_quitting)
        return;
    QList<ItemWindowData> values = m_heldWindows;
    for (const OpenPopout &popout : std::as_const(m_popoutWindows))
        values.append(popout.windowData);
    // Restored windows not yet settled belong to the user who had them open.
    const bool unsettled = !m_heldWindows.isEmpty() || !m_restoredWindows.isEmpty();
    m_restoration->setPopoutWindows(values, unsettled ? m_restoredUser : m_sessionUser);
}

void LarkspindleApp::showAbout(QWidget *parent)
{
    auto *box = new AboutBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool LarkspindleApp::confirmEndingSession(const std::function<bool()> &mayInteract)
{
    UnsavedChangesManager *guard = m_unsavedChangesManager;
    if (!guard->hasUnsavedChanges())
        return true;
    // Without leave to interact the session ends whatever the app does.
    if (!mayInteract())
        return true;
    bool discarded = false;
    QEventLoop loop;
    connect(guard, &UnsavedChangesManager::showingDiscardConfirmationChanged, &loop, [&loop](bool showing) {
        if (!showing)
            loop.quit();
    });
    guard->requestNavigation([&discarded] { discarded = true; });
    // The session manager waits for the answer: the dialog runs here.
    if (guard->showingDiscardConfirmation())
        loop.exec();
    return discarded;
}

// Each pop-out window with unsaved edits asks in its own dialog, one after the
// other: the first one found asks, and `retry` comes back here after a discard.
bool LarkspindleApp::settlePopoutEdits(const std::function<void()> &retry)
{
    for (PopoutWindow *window : popoutWindows()) {
        UnsavedChangesManager *guard = window->unsavedChangesManager();
        if (!guard->hasUnsavedChanges())
            continue;
        window->raise();
        window->activateWindow();
        guard->requestNavigation(retry);
        return false;
    }
    return true;
}

void LarkspindleApp::quit()
{
    if (m_unsavedChangesManager->hasUnsavedChanges()) {
        QPointer<LarkspindleApp> self(this);
        m_unsavedChangesManager->requestNavigation([self] {
            if (self)
                self->quit();
        });
        return;
    }
    QPointer<LarkspindleApp> self(this);
    if (!settlePopoutEdits([self] {
            if (self)
                self->quit();
        }))
        return;
    rememberPopoutWindows();
    m_quitting = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
