#include "app/LarkspindleApp.h"

#include "BuildConfig.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/PopoutWindow.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "platform/UpdateResultDialog.h"
#include "platform/Updater.h"
#include "platform/WindowRestoration.h"
#include "services/AuthManager.h"

#include <QApplication>
#include <QGuiApplication>

LarkspindleApp::LarkspindleApp(BackendClient &client, Updater *updater, QSettings *settings, QObject *parent)
    : QObject(parent)
    , m_authManager(new AuthManager(client, this))
    , m_unsavedChangesManager(new UnsavedChangesManager(this))
    , m_popoutWindowTracker(new PopoutWindowTracker(this))
    , m_updater(updater ? updater : new Updater(this))
    , m_restoration(std::make_unique<WindowRestoration>(settings))
{
    m_updater->setParent(this);
    // The updater's own window for what a check found.
    connect(m_updater, &Updater::checkFinished, this, [](const Updater::CheckResult &result) {
        auto *dialog = new UpdateResultDialog(result, QApplication::activeWindow());
        dialog->show();
    });
    // Ending the desktop session keeps the pop-out windows for next time.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { m_quitting = true; });
}

LarkspindleApp::~LarkspindleApp()
{
    m_quitting = true;
    // Windows go first: their views still talk to the shared objects.
    const QList<OpenPopout> popouts = std::exchange(m_popoutWindows, {});
    for (const OpenPopout &popout : popouts)
        delete popout.window.data();
    const QList<QPointer<MainWindow>> mainWindows = std::exchange(m_mainWindows, {});
    for (const QPointer<MainWindow> &window : mainWindows)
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
    connect(window, &QObject::destroyed, this, [this, window] {
        m_mainWindows.removeIf([window](const QPointer<MainWindow> &entry) { return !entry || entry == window; });
    });
    window->show();
    return window;
}

PopoutWindow *LarkspindleApp::openPopoutWindow(const ItemWindowData &windowData)
{
    for (const OpenPopout &popout : std::as_const(m_popoutWindows)) {
        if (popout.windowData == windowData && popout.window) {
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
    for (const ItemWindowData &value : m_restoration->popoutWindows())
        openPopoutWindow(value);
}

QList<MainWindow *> LarkspindleApp::mainWindows() const
{
    QList<MainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_mainWindows) {
        if (window)
            windows.append(window);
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

void LarkspindleApp::rememberPopoutWindows()
{
    // While quitting, windows close one by one; what was open at the quit
    // is what comes back.
    if (m_quitting)
        return;
    QList<ItemWindowData> values;
    for (const OpenPopout &popout : std::as_const(m_popoutWindows))
        values.append(popout.windowData);
    m_restoration->setPopoutWindows(values);
}

void LarkspindleApp::showAbout(QWidget *parent)
{
    auto *box = new AboutBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void LarkspindleApp::quit()
{
    rememberPopoutWindows();
    m_quitting = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
