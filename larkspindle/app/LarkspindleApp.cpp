#include "app/LarkspindleApp.h"

#include "BuildConfig.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/PopoutWindow.h"
#include "components/widgets/ReturnPresses.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "platform/ApplicationStyle.h"
#include "platform/UpdateResultDialog.h"
#include "platform/Updater.h"
#include "platform/WindowPlacement.h"
#include "services/WindowRestoration.h"
#include "services/AuthManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>

namespace {

// The sizes a window opens at the first time, where the screen has room.
constexpr QSize mainWindowSize(1200, 800);
constexpr QSize popoutWindowSize(900, 700);
// How far a further main window opens from the one before it.
constexpr int cascadeStep = 32;

} // namespace

LarkspindleApp::LarkspindleApp(BackendClient &client, Updater *updater, QSettings *settings, QObject *parent)
    : QObject(parent)
    , m_authManager(new AuthManager(client, this))
    , m_popoutWindowTracker(new PopoutWindowTracker(this))
    , m_updater(updater ? updater : new Updater(this))
    , m_restoration(std::make_unique<WindowRestoration>(settings))
{
    ApplicationStyle::install();
    ReturnPresses::install();
    m_updater->setParent(this);
    // Signing out or switching the website asks the other windows about their unsaved edits too.
    m_popoutWindowTracker->setUnsavedEditsCheck(
        [this](UnsavedChangesManager *own, bool includingPopouts, std::function<void()> proceed) {
            settleEdits(own, includingPopouts, std::move(proceed));
        });
    // The updater's own window for what a check found.
    connect(m_updater, &Updater::checkFinished, this, [](const Updater::CheckResult &result) {
        auto *dialog = new UpdateResultDialog(result, QApplication::activeWindow());
        dialog->show();
    });
    connect(m_authManager, &AuthManager::authStateChanged, this, &LarkspindleApp::followSession);
    connect(m_authManager, &AuthManager::pendingSignInChanged, this, &LarkspindleApp::confirmPendingSignIn);
    // Ending the desktop session asks about unsaved edits where the session
    // lets the app ask; the pop-out windows' list is kept as it stands.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!confirmEndingSession([&manager] { return manager.allowsInteraction(); }))
            manager.cancel();
    });
    // The session's end arrives as a request to quit that closes every window.
    qGuiApp->installEventFilter(this);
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
    // Each window puts its own unsaved-changes guard in.
    return ViewEnvironment{m_authManager, nullptr, m_popoutWindowTracker, false};
}

MainWindow *LarkspindleApp::openMainWindow()
{
    const QList<MainWindow *> others = mainWindows();
    auto *window = new MainWindow(*this);
    // The first window comes back where the user left the last one; a further
    // one opens at its size a little below it, so that both show.
    if (others.isEmpty()) {
        WindowPlacement::open(window, m_restoration->mainWindowPlace(), mainWindowSize);
    } else {
        const QRect last = others.last()->normalGeometry();
        WindowPlacement::open(window, WindowPlacement::Place{last.translated(cascadeStep, cascadeStep), false},
                              mainWindowSize);
    }
    connect(window, &MainWindow::closing, this,
            [this, window] { m_restoration->setMainWindowPlace(WindowPlacement::placeOf(window)); });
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
    QScreen *beside = nullptr;
    if (const QWidget *active = QApplication::activeWindow())
        beside = active->screen();
    // Where the other pop-out windows are: a new one without a kept place opens off them.
    QList<QRect> taken;
    for (const PopoutWindow *other : popoutWindows()) {
        if (other->isVisible() && !other->isMaximized() && !other->isMinimized())
            taken.append(other->geometry());
    }
    WindowPlacement::open(window, m_restoration->popoutWindowPlace(windowData), popoutWindowSize, beside, taken);
    connect(window, &PopoutWindow::closing, this, [this, window, windowData] {
        m_restoration->setPopoutWindowPlace(windowData, WindowPlacement::placeOf(window));
    });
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
    openKeptWindows(m_restoredWindows);
    if (m_authManager->authState().kind() != AuthState::Case::Loading)
        settleRestoredWindows();
}

void LarkspindleApp::openKeptWindows(QList<ItemWindowData> values)
{
    if (values.isEmpty())
        return;
    {
        // Remembered after each, the open ones would be all there is, and
        // the places kept for those still to open would be forgotten.
        const QScopedValueRollback<bool> restoring(m_restoring, true);
        for (const ItemWindowData &value : std::as_const(values))
            openPopoutWindow(value);
    }
    rememberPopoutWindows();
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
        openKeptWindows(std::exchange(m_heldWindows, {}));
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
    // Letters a late editor page has not handed over yet count as edits.
    for (const QPointer<UnsavedChangesManager> &guard : guards(true)) {
        if (guard && guard->mayHaveUnsavedChanges())
            return true;
    }
    return false;
}

void LarkspindleApp::confirmPendingSignIn()
{
    if (!m_authManager->hasPendingSignIn() || m_takingEditsForSignIn)
        return;
    m_takingEditsForSignIn = true;
    takeEditsThenConfirmSignIn();
}

// What a late editor page may still hand over counts as an edit, but a click
// that changed nothing does not: each window's pages are asked first, once,
// as a way out asks them. The task frees itself when done.
QCoro::Task<void> LarkspindleApp::takeEditsThenConfirmSignIn()
{
    const QPointer<LarkspindleApp> self(this);
    for (const QPointer<UnsavedChangesManager> &guard : guards(true)) {
        if (guard)
            co_await guard->takeEditsOnTheirWay();
        if (!self)
            co_return;
    }
    m_takingEditsForSignIn = false;
    if (!m_authManager->hasPendingSignIn())
        co_return;
    if (!hasUnsavedEdits()) {
        m_authManager->acceptPendingSignIn();
        co_return;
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
        for (const QPointer<UnsavedChangesManager> &guard : guards(true)) {
            if (guard)
                guard->reset();
        }
        auth->acceptPendingSignIn();
    });
    dialog->open();
}

void LarkspindleApp::rememberPopoutWindows()
{
    // While quitting, windows close one by one; what was open at the quit
    // is what comes back.
    if (m_quitting || m_restoring)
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

QList<QPointer<UnsavedChangesManager>> LarkspindleApp::guards(bool includingPopouts) const
{
    QList<QPointer<UnsavedChangesManager>> guards;
    for (MainWindow *window : mainWindows())
        guards.append(window->unsavedChangesManager());
    if (includingPopouts) {
        for (PopoutWindow *window : popoutWindows())
            guards.append(window->unsavedChangesManager());
    }
    return guards;
}

bool LarkspindleApp::settleEdits(UnsavedChangesManager *first, bool includingPopouts, std::function<void()> proceed,
                                 std::function<void()> cancelled, UnsavedChangesManager::Agreed agreed)
{
    // A second round would take the question of the one still asking.
    if (m_settling)
        return false;
    QList<QPointer<UnsavedChangesManager>> asked = guards(includingPopouts);
    if (first)
        asked.prepend(first);
    m_settling = true;
    QPointer<LarkspindleApp> self(this);
    const auto over = [self] {
        if (self)
            self->m_settling = false;
    };
    // The window that asks comes to the front, whichever kind it is.
    const auto present = [self](UnsavedChangesManager *guard) {
        if (!self)
            return;
        const auto bringForward = [guard](auto *window) {
            if (window->unsavedChangesManager() != guard)
                return;
            window->raise();
            window->activateWindow();
        };
        for (MainWindow *window : self->mainWindows())
            bringForward(window);
        for (PopoutWindow *window : self->popoutWindows())
            bringForward(window);
    };
    UnsavedChangesManager::settleAll(
        asked, present,
        [over, proceed = std::move(proceed)] {
            over();
            if (proceed)
                proceed();
        },
        [over, cancelled = std::move(cancelled)] {
            over();
            if (cancelled)
                cancelled();
        },
        agreed);
    return true;
}

bool LarkspindleApp::confirmEndingSession(const std::function<bool()> &mayInteract)
{
    m_editsGivenUp = false;
    if (!hasUnsavedEdits())
        return true;
    // Without leave to interact the session ends whatever the app does.
    if (!mayInteract()) {
        m_editsGivenUp = true;
        return true;
    }
    std::optional<bool> allowed;
    QEventLoop loop;
    const bool asking = settleEdits(
        nullptr, true,
        [&allowed, &loop] {
            allowed = true;
            loop.quit();
        },
        [&allowed, &loop] {
            allowed = false;
            loop.quit();
        },
        // The edits are given up only when the application quits: the logout
        // may still be cancelled by another program, and every form and sheet
        // must then stay guarded as it was, and nothing more.
        UnsavedChangesManager::Agreed::StayMarked);
    // A question of a quit or sign-out is open already: the user has not decided yet.
    if (!asking)
        return false;
    // The session manager waits for the answers: the dialogs run here.
    if (!allowed)
        loop.exec();
    if (!*allowed)
        return false;
    m_editsGivenUp = true;
    return true;
}

bool LarkspindleApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::Quit && m_editsGivenUp) {
        // The desktop session ends after its question was answered: every window closes without asking again,
        // and what is open now is what comes back.
        rememberPopoutWindows();
        m_quitting = true;
        for (const QPointer<UnsavedChangesManager> &guard : guards(true)) {
            if (guard)
                guard->reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

void LarkspindleApp::quit()
{
    QPointer<LarkspindleApp> self(this);
    settleEdits(nullptr, true, [self] {
        if (!self)
            return;
        self->rememberPopoutWindows();
        self->m_quitting = true;
        // Every window was answered: none asks again while it closes.
        for (const QPointer<UnsavedChangesManager> &guard : self->guards(true)) {
            if (guard)
                guard->reset();
        }
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}
