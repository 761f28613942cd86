#pragma once

#include "services/AuthState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class BackendClient;

// The one session object of the process. It follows the authentication
// service's state changes and, after every sign-in, finds the signed-in
// person's app_users row and the websites they administer, and publishes the
// outcome as an AuthState. It also offers the sign-in screen the two steps of
// e-mail sign-in. Lives on the GUI thread.
class AuthManager : public QObject
{
    Q_OBJECT
public:
    // Starts listening to the client's authentication state at once; the
    // first event settles the state.
    explicit AuthManager(BackendClient &client, QObject *parent = nullptr);

    BackendClient &client() const { return m_client; }

    const AuthState &authState() const { return m_authState; }
    // Notifies on every write, even of an equal state.
    void setAuthState(AuthState state);

    // The server ended the signed-in session (its refresh was refused). The
    // state and every window stay as they are until someone signs in again:
    // the same user resumes where they were; another user's sign-in waits in
    // pendingSignIn() until the app accepts or refuses it.
    bool isSessionEnded() const { return m_sessionEnded; }
    bool hasPendingSignIn() const { return m_pendingSignIn.has_value(); }
    // The state the other user's sign-in reached; the ended session's windows go.
    void acceptPendingSignIn();
    // Signs the other user out of this copy again; the ended session keeps waiting.
    QCoro::Task<void> refusePendingSignIn();

    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Notifies only when the message changes.
    void setErrorMessage(const std::optional<QString> &message);

    // The user and admin websites of the last sign-in that reached ready or
    // needsWebsiteSelection; never cleared.
    std::optional<AppUser> cachedUser() const { return m_cachedUser; }
    QList<WebsiteWithPermission> cachedWebsites() const { return m_cachedWebsites; }

    // Both throw the backend's error unchanged and change no field.
    QCoro::Task<void> sendOTP(const QString &email);
    QCoro::Task<void> verifyCode(const QString &email, const QString &code);

    // The sign-in completion for the authentication user id; never throws.
    QCoro::Task<void> handleSignedIn(const QString &userId);

    QCoro::Task<std::optional<AppUser>> fetchAppUserByAuthId(const QString &authId);
    QCoro::Task<std::optional<AppUser>> fetchAppUserByEmail(const QString &email);
    QCoro::Task<QList<WebsiteWithPermission>> fetchAdminWebsites(qint64 userId);

signals:
    void authStateChanged();
    void sessionEndedChanged();
    // Someone other than the ended session's user signed in (see pendingSignIn).
    void pendingSignInChanged();
    void errorMessageChanged();
    // The same user resumed an ended session; cachedWebsites() was read anew.
    void adminWebsitesReread();
    // Every diagnostic line as it is written to standard output.
    void diagnosticWritten(const QString &line);

private:
    QCoro::Task<void> listenForAuthChanges();
    // Where a sign-in completion ends: the state, or the ended session's fate.
    void settle(AuthState state);
    void failSignIn(const QString &message);
    // Ends this copy's session only, never the user's other ones.
    QCoro::Task<void> signOutHere();
    void setSessionEnded(bool ended);
    void debug(const QString &line);

    BackendClient &m_client;
    AuthState m_authState = AuthState::loading();
    std::optional<QString> m_errorMessage;
    bool m_sessionEnded = false;
    std::optional<AuthState> m_pendingSignIn;
    std::optional<AppUser> m_cachedUser;
    QList<WebsiteWithPermission> m_cachedWebsites;
};
