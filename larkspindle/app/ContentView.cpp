/*
 * Swaps whole screens in a stacked layout as the authentication state changes, and keeps at most
 * one error alert over them. The auth manager's signals drive both paths, and each handler reads
 * the current state back from the manager. An error that arrives while the widget is hidden waits
 * in the manager until the show event picks it up. Closing the alert clears the message there, so
 * the two stay in step.
 */
#include "app/ContentView.h"

#include "app/LoadingSplashView.h"
#include "services/AuthManager.h"
#include "views/home/HomeView.h"
#include "views/login/LoginView.h"
#include "views/login/SessionEndedSheet.h"
#include "views/login/WebsiteSelectorView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>

ContentView::ContentView(const ViewEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("contentView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    AuthManager *authManager = m_environment.authManager;
    connect(authManager, &AuthManager::authStateChanged, this, &ContentView::showScreenForState);
    connect(authManager, &AuthManager::errorMessageChanged, this, &ContentView::showErrorAlert);
    // The screen stays as it is under the sheet, forms and edits with it.
    connect(authManager, &AuthManager::sessionEndedChanged, this,
            [this] { SessionEndedSheet::follow(m_environment, this, m_sessionSheet); });
    // The signal tells of later changes only, so the first screen is built here from the state as
    // it stands.
    showScreenForState();
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_environment.authManager->errorMessage())
        showErrorAlert();
    emit appeared();
}

void ContentView::showScreenForState()
{
    const AuthState &state = m_environment.authManager->authState();
    // A sign-in screen that stays signed out keeps its typed state.
    if (state.kind() == AuthState::Case::Unauthenticated && qobject_cast<LoginView *>(m_screen))
        return;

    // Past the check above, each state signal builds a new screen, even when the kind is the same
    // as before; what the old screen held in its widgets goes with it.
    QWidget *screen = nullptr;
    switch (state.kind()) {
    case AuthState::Case::Loading:
        screen = new LoadingSplashView(tr("Loading..."));
        break;
    case AuthState::Case::Unauthenticated:
        screen = new LoginView(m_environment);
        break;
    case AuthState::Case::NeedsWebsiteSelection:
        screen = new WebsiteSelectorView(m_environment, state.user(), state.websites());
        break;
    case AuthState::Case::Ready:
        screen = new HomeView(m_environment, state.user(), state.websiteWithPermission());
        break;
    }
    QWidget *previous = m_screen;
    m_screen = screen;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (previous) {
        m_stack->removeWidget(previous);
        // Deleted later, not at once, because the state change may have been started from a
        // handler of this very screen, which must still be able to return.
        previous->deleteLater();
    }
}

void ContentView::showErrorAlert()
{
    const std::optional<QString> message = m_environment.authManager->errorMessage();
    if (!message) {
        // The message was cleared elsewhere. Closing the alert runs its finished handler, which
        // sets the message to nullopt once more.
        if (m_alert)
            m_alert->close();
        return;
    }
    // A second message while the alert is open replaces its text, so alerts do not pile up. The
    // pointer turns null by itself once the closed alert is deleted.
    if (m_alert) {
        m_alert->setText(*message);
        return;
    }
    if (!isVisible())
        return; // shown when the content appears
    auto *alert = new QMessageBox(QMessageBox::NoIcon, tr("Error"), *message, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("errorAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(tr("OK"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("errorAlertOK"));
    // However the alert goes away, the message is cleared; the screen stays.
    connect(alert, &QDialog::finished, this, [this] { m_environment.authManager->setErrorMessage(std::nullopt); });
    m_alert = alert;
    alert->open();
}

SessionEndedSheet *ContentView::sessionEndedSheet() const
{
    return m_sessionSheet;
}
