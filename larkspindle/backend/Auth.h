#pragma once

#include "backend/BackendError.h"
#include "backend/BackendRequest.h"
#include "backend/Session.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class AuthStateQueue;
class BackendClient;
class BoottimeTimer;
class SessionStore;

// E-mail one-time-code sign-in against the auth service, the session kept in
// a SessionStore between launches and refreshed before it expires, and the
// stream of state changes the session manager follows.
class Auth : public QObject
{
    Q_OBJECT

public:
    Auth(BackendClient *client, QString anonKey, std::unique_ptr<SessionStore> store);
    ~Auth() override;

    // E-mails a one-time code; an address unknown to the service is refused.
    QCoro::Task<void> signInWithOtp(const QString &email);
    // Verifies an e-mailed code; on success the session is stored and
    // SignedIn is reported.
    QCoro::Task<Session> verifyOtp(const QString &email, const QString &token);

    std::optional<Session> currentSession() const { return m_session; }
    // The session, refreshed first when it is about to expire. Throws
    // BackendError when nobody is signed in.
    QCoro::Task<Session> session();

    // InitialSession first (once the stored session is loaded), then every
    // later change, in order; each reader gets every event.
    QCoro::AsyncGenerator<AuthStateChange> stateChanges();

    enum class SignOutScope { Global, Local };
    // Ends every session of the user on the server (global scope; local: only
    // this one) and always forgets the local one, even when the server cannot
    // be reached; such a failure is thrown afterwards.
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::Global);

    // Exchanges the (single-use) refresh token for a new session now.
    QCoro::Task<void> refreshSession();

    // Waits, at most `limit`, for a refresh on its way and for the session
    // store to hold the last session; the wait runs an event loop. Called as
    // the app exits: a refresh the server has carried out leaves the token
    // stored here spent, and the next start could not use it.
    void finishPendingWork(std::chrono::milliseconds limit);

    // The token for the Authorization header: the access token while signed
    // in (refreshed when about to expire), else the anon key. After the server
    // ended the session (until forgetEndedSession()) nothing is sent without
    // a new sign-in: throws sessionEndedError().
    QCoro::Task<QString> bearerToken();
    // The token of this auth user's session: the current one, or the one the
    // server ended, while its access token is still valid. Throws
    // sessionEndedError() when neither is there.
    QCoro::Task<QString> bearerTokenOf(QString authUserId);

    // The session the server ended, kept until the app lets it go.
    const std::optional<Session> &endedSession() const { return m_endedSession; }
    void forgetEndedSession() { m_endedSession.reset(); }
    static BackendError sessionEndedError();
    static bool isSessionEnded(const BackendError &error);

    bool hasLoadedStoredSession() const { return m_loaded; }

signals:
    void stateChanged(const AuthStateChange &change);
    void storedSessionLoaded();
    void refreshFinished();
    void storeWritten();
    // The session just signed out here could not be removed from the store:
    // it is kept from ever being used, and the user should know. (A session
    // the server ended, or one found signed out at start, is kept from use
    // all the same, without a word.)
    void sessionNotRemoved(const QString &description);

private:
    QCoro::Task<void> loadStoredSession();
    QCoro::Task<void> waitUntilLoaded();
    QCoro::Task<void> refreshFromTimer();
    QCoro::Task<void> writeStore();
    QCoro::Task<void> exchangeRefreshToken(bool reportChanges);
    // Sends a refresh and takes its first answer. While the server still
    // takes a token it has just replaced, the refresh is sent again when its
    // answer was lost, and once more beside it when the answer is slow to come.
    QCoro::Task<BackendResponse> sendRefresh(BackendRequest request);

    void adoptSession(const Session &session);
    // signedOut: the user signed out here (and hears when the store keeps it).
    void forgetSession(bool signedOut);
    void persist();
    void scheduleRefresh();
    void publish(AuthChangeEvent event);

    BackendClient *m_client;
    QString m_anonKey;
    std::shared_ptr<SessionStore> m_store;
    std::optional<Session> m_session;
    std::optional<Session> m_endedSession;
    bool m_loaded = false;
    bool m_refreshing = false;
    std::optional<BackendError> m_lastRefreshFailure;   // of the exchange that just ended
    bool m_persisting = false;
    bool m_persistAgain = false;
    QString m_forgottenRefreshToken;   // of the session last forgotten here
    bool m_forgottenBySignOut = false;
    // Counts suspended time too, so a refresh due during a sleep runs on wake.
    BoottimeTimer *m_refreshTimer;
    QList<std::weak_ptr<AuthStateQueue>> m_readers;
};
