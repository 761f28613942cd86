/*
 * Puts a login view in a window-modal dialog and ties it to the session manager's ended state.
 * follow() compares that state with the caller's pointer and acts when the two disagree, so
 * repeated calls are harmless.
 */
#include "views/login/SessionEndedSheet.h"

#include "backend/Auth.h"
#include "services/AuthManager.h"
#include "views/login/LoginView.h"

#include <QVBoxLayout>

SessionEndedSheet::SessionEndedSheet(const ViewEnvironment &environment, QWidget *parent)
    : QDialog(parent)
    , m_loginView(new LoginView(environment))
{
    setObjectName(QStringLiteral("sessionEndedSheet"));
    setWindowTitle(tr("Sign In"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_loginView->setNotice(Auth::sessionEndedError().description());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(m_loginView);
    setMinimumWidth(520);
}

void SessionEndedSheet::follow(const ViewEnvironment &environment, QWidget *window, QPointer<SessionEndedSheet> &sheet)
{
    const bool ended = environment.authManager->isSessionEnded();
    if (ended && !sheet) {
        sheet = new SessionEndedSheet(environment, window);
        if (window->isVisible())
            sheet->open();
    } else if (!ended && sheet) {
        // done(), not reject(): the sheet itself refuses to be dismissed.
        sheet->done(QDialog::Accepted);
        sheet->deleteLater();
        // Deletion is deferred, so the pointer would still be set for a while; clearing it lets
        // the next ended session get a new sheet.
        sheet.clear();
    }
}
