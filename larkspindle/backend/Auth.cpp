#include "backend/Auth.h"

#include "backend/AuthStateQueue.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/SessionStore.h"
#include "platform/BoottimeTimer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSettings>
#include <QStringList>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds refreshRetry{15'000};
// A refresh token the server has just replaced is still taken for a few
// seconds (two refreshes racing keep the session); after that, spending it
// again ends the whole session. A refresh whose answer was lost, or is slow
// to come, may have spent the token, so it is sent again while the server
// still takes it.
constexpr std::chrono::milliseconds spentTokenReuse{10'000};
// A send must leave this much of the window for reaching the server.
constexpr std::chrono::milliseconds reuseMargin{2'000};
// Long enough for the auth service to answer a small request: a send that
// has not been answered by then gets another one beside it, and whichever
// answers is taken.
constexpr std::chrono::milliseconds slowAnswer{3'000};
// After every send so far failed: the pause before the second send, and
// before each later one.
constexpr std::chrono::milliseconds resendPause{0};
constexpr std::chrono::milliseconds laterResendPause{1'500};
constexpr int mostRefreshSends = 3;

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Refresh a minute before expiry, or at half-life for short-lived tokens.
qint64 refreshMargin(const Session &session)
{
    return session.expiresIn > 0 ? std::min<qint64>(60, session.expiresIn / 2) : 60;
}

bool isExpiring(const Session &session)
{
    return session.expiresWithin(refreshMargin(session), now());
}

// Only the auth service's own refusal of the refresh token (used, revoked,
// unknown, its session or user gone) ends the session. Anything else keeps it
// and is tried again later: a failed connection, a rate limit, a server fault,
// and a 403 or 404 from whatever stands between the app and the service.
bool endsSession(const BackendError &error)
{
    const int status = error.httpStatus();
    if (status != 400 && status != 401)
        return false;
    static const QStringList refusals{
        QStringLiteral("refresh_token_not_found"), QStringLiteral("refresh_token_already_used"),
        QStringLiteral("session_not_found"),       QStringLiteral("session_expired"),
        QStringLiteral("user_not_found"),          QStringLiteral("user_banned"),
        QStringLiteral("invalid_grant"),
    };
    return refusals.contains(error.code())
           || error.description().startsWith(QLatin1String("Invalid Refresh Token"), Qt::CaseInsensitive);
}

// Sessions signed out here whose removal from the store was refused: their
// refresh token's digest (never the token) is kept among the settings, and a
// stored session found on that list is never used again.
const QString signedOutKey = QStringLiteral("session/signedOutDigests");
constexpr qsizetype signedOutKept = 8;

QString tokenDigest(const QString &refreshToken)
{
    return QString::fromLatin1(QCryptographicHash::hash(refreshToken.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isSignedOut(const Session &session)
{
    return QSettings().value(signedOutKey).toStringList().contains(tokenDigest(session.refreshToken));
}

void rememberSignedOut(const QString &refreshToken)
{
    QSettings settings;
    QStringList digests = settings.value(signedOutKey).toStringList();
    const QString digest = tokenDigest(refreshToken);
    if (digests.contains(digest))
        return;
    digests.append(digest);
    while (digests.size() > signedOutKept)
        digests.removeFirst();
    settings.setValue(signedOutKey, digests);
}

void forgetSignedOut()
{
    QSettings settings;
    if (settings.contains(signedOutKey))
        settings.remove(signedOutKey);
}

BackendError clientGone()
{
    return BackendError(QCoreApplication::translate("Auth", "The backend client was closed."));
}

BackendError notSignedIn()
{
    return BackendError(QCoreApplication::translate("Auth", "Nobody is signed in."));
}

const QString sessionEndedCode = QStringLiteral("session_ended");

BackendRequest jsonPost(const QUrl &url, const QJsonObject &body, const QString &bearer)
{
    BackendRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.bearerToken = bearer;
    return request;
}

// The sends of one refresh, each on its way until it is answered or fails.
class RefreshSends : public QObject
{
    Q_OBJECT
public:
    int sent = 0;
    int pending = 0;
    // The first answer; a later one (the server took the spent token again
    // and issued another) is dropped.
    std::optional<BackendResponse> answer;
    QList<BackendError> failures;

signals:
    void sendEnded();
};

QCoro::Task<void> sendOneRefresh(BackendClient &client, BackendRequest request, std::shared_ptr<RefreshSends> sends)
{
    ++sends->sent;
    ++sends->pending;
    try {
        BackendResponse response = co_await client.send(std::move(request));
        if (!sends->answer)
            sends->answer = std::move(response);
    } catch (const BackendError &error) {
        sends->failures.append(error);
    }
    --sends->pending;
    emit sends->sendEnded();
}

QCoro::AsyncGenerator<AuthStateChange> readQueue(std::shared_ptr<AuthStateQueue> queue)
{
    while (true) {
        while (queue->isEmpty()) {
            if (queue->isClosed())
                co_return;
            co_await qCoro(queue.get(), &AuthStateQueue::eventsWaiting);
        }
        AuthStateChange change = queue->take();
        co_yield change;
    }
}

} // namespace

Auth::Auth(BackendClient *client, QString anonKey, std::unique_ptr<SessionStore> store)
    : QObject(client)
    , m_client(client)
    , m_anonKey(std::move(anonKey))
    , m_store(std::move(store))
    , m_refreshTimer(new BoottimeTimer(this))
{
    connect(m_refreshTimer, &BoottimeTimer::timeout, this, [this] { refreshFromTimer(); });
    loadStoredSession();
}

Auth::~Auth()
{
    for (const auto &reader : std::as_const(m_readers))
        if (auto queue = reader.lock())
            queue->close();
}

QCoro::Task<void> Auth::loadStoredSession()
{
    QPointer<Auth> self(this);
    std::shared_ptr<SessionStore> store = m_store;
    std::optional<QByteArray> stored;
    try {
        stored = co_await store->load();
    } catch (const BackendError &error) {
        qWarning().noquote() << "Could not read the stored session:" << error.description();
    }
    if (!self)
        co_return;

    if (stored) {
        try {
            m_session = Session::fromJson(QJsonDocument::fromJson(*stored).object(), now());
        } catch (const BackendError &) {
            qWarning().noquote() << "The stored session is unreadable and was removed.";
            persist();
        }
    }
    if (m_session && isSignedOut(*m_session)) {
        // Signed out earlier while the store refused to let it go: never used again.
        qWarning().noquote() << "The stored session was signed out before and is not used; removing it again.";
        m_forgottenRefreshToken = m_session->refreshToken;
        m_forgottenBySignOut = false;   // the user was told when it happened
        m_session.reset();
        persist();
    }
    if (m_session && isExpiring(*m_session)) {
        // Hand the session manager a fresh session rather than a stale one;
        // when the server cannot be reached the stored one is reported and
        // later requests try again.
        std::optional<BackendError> failure;
        try {
            co_await exchangeRefreshToken(false);
        } catch (const BackendError &error) {
            failure = error;
        }
        if (!self)
            co_return;
        if (failure)
            qWarning().noquote() << "Could not refresh the stored session:" << failure->description();
    }

    m_loaded = true;
    scheduleRefresh();
    publish(AuthChangeEvent::InitialSession);
    emit storedSessionLoaded();
}

QCoro::Task<void> Auth::waitUntilLoaded()
{
    QPointer<Auth> self(this);
    if (!m_loaded)
        co_await qCoro(this, &Auth::storedSessionLoaded);
    if (!self)
        throw clientGone();
}

QCoro::Task<void> Auth::signInWithOtp(const QString &email)
{
    QJsonObject body;
    body.insert(QLatin1String("email"), email);
    body.insert(QLatin1String("create_user"), false);
    BackendRequest request = jsonPost(m_client->authURL(QString::fromLatin1("otp")), body, m_anonKey);
    co_await m_client->send(std::move(request));
}

QCoro::Task<Session> Auth::verifyOtp(const QString &email, const QString &token)
{
    QPointer<Auth> self(this);
    co_await waitUntilLoaded();
    QJsonObject body;
    body.insert(QLatin1String("type"), QLatin1String("email"));
    body.insert(QLatin1String("email"), email);
    body.insert(QLatin1String("token"), token);
    BackendRequest request = jsonPost(m_client->authURL(QString::fromLatin1("verify")), body, m_anonKey);
    const BackendResponse response = co_await m_client->send(std::move(request));
    if (!self)
        throw clientGone();
    const Session session = Session::fromJson(BackendClient::parseJson(response.body).toObject(), now());
    adoptSession(session);
    publish(AuthChangeEvent::SignedIn);
    co_return session;
}

QCoro::Task<Session> Auth::session()
{
    QPointer<Auth> self(this);
    co_await waitUntilLoaded();
    if (!m_session)
        throw notSignedIn();
    if (isExpiring(*m_session)) {
        std::optional<BackendError> failure;
        try {
            co_await refreshSession();
        } catch (const BackendError &error) {
            failure = error;
        }
        if (!self)
            throw clientGone();
        // A session that has not yet run out still serves when the refresh
        // could not reach the server.
        if (failure && (!m_session || m_session->expiresAt <= now()))
            throw *failure;
    }
    if (!m_session)
        throw notSignedIn();
    // Copies: QCoro 0.8 moves from an lvalue handed to co_return.
    co_return Session(*m_session);
}

BackendError Auth::sessionEndedError()
{
    return BackendError(QCoreApplication::translate("Auth", "Your session has ended. Sign in again to continue."), 0,
                        sessionEndedCode);
}

bool Auth::isSessionEnded(const BackendError &error)
{
    return error.httpStatus() == 0 && error.code() == sessionEndedCode;
}

QCoro::Task<QString> Auth::bearerTokenOf(QString authUserId)
{
    co_await waitUntilLoaded();
    if (m_session && m_session->user.id == authUserId)
        co_return co_await bearerToken();
    if (m_endedSession && m_endedSession->user.id == authUserId && m_endedSession->expiresAt > now())
        co_return QString(m_endedSession->accessToken);
    throw sessionEndedError();
}

QCoro::Task<QString> Auth::bearerToken()
{
    QPointer<Auth> self(this);
    co_await waitUntilLoaded();
    // Not the anon key in the ended session's place: a save would go out as
    // nobody and fail for a reason the user cannot see.
    if (!m_session && m_endedSession)
        throw sessionEndedError();
    if (m_session && isExpiring(*m_session)) {
        try {
            co_await refreshSession();
        } catch (const BackendError &) {
            // The request goes out with what there is and reports its own error.
        }
        if (!self)
            throw clientGone();
    }
    co_return QString(m_session ? m_session->accessToken : m_anonKey);
}

QCoro::Task<void> Auth::refreshSession()
{
    QPointer<Auth> self(this);
    co_await waitUntilLoaded();
    if (m_refreshing) {
        // Refresh tokens are single use: wait for the exchange in flight
        // instead of spending the same token twice.
        co_await qCoro(this, &Auth::refreshFinished);
        if (!self)
            throw clientGone();
        if (m_lastRefreshFailure)
            throw BackendError(*m_lastRefreshFailure);
        if (!m_session)
            throw notSignedIn();
        co_return;
    }
    if (!m_session)
        throw notSignedIn();
    co_await exchangeRefreshToken(true);
}

QCoro::Task<void> Auth::exchangeRefreshToken(bool reportChanges)
{
    QPointer<Auth> self(this);
    const QString refreshToken = m_session->refreshToken;
    m_refreshing = true;

    QUrl url = m_client->authURL(QString::fromLatin1("token"));
    url.setQuery(QString::fromLatin1("grant_type=refresh_token"));
    std::optional<BackendError> failure;
    try {
        QJsonObject body;
        body.insert(QLatin1String("refresh_token"), refreshToken);
        BackendRequest request = jsonPost(url, body, m_anonKey);
        const BackendResponse response = co_await sendRefresh(std::move(request));
        if (!self)
            co_return;
        const Session fresh = Session::fromJson(BackendClient::parseJson(response.body).toObject(), now());
        // A sign-out or a new sign-in meanwhile wins over this answer.
        if (m_session && m_session->refreshToken == refreshToken) {
            adoptSession(fresh);
            if (reportChanges)
                publish(AuthChangeEvent::TokenRefreshed);
        }
    } catch (const BackendError &error) {
        failure = error;
    }
    if (!self)
        co_return;

    if (failure && endsSession(*failure) && m_session && m_session->refreshToken == refreshToken) {
        // While the app runs, what was open waits for a new sign-in; at launch
        // nothing is open yet and the session is simply gone.
        if (reportChanges)
            m_endedSession = m_session;
        forgetSession(false);
        if (reportChanges)
            publish(AuthChangeEvent::SessionEnded);
    }
    m_refreshing = false;
    m_lastRefreshFailure = failure;
    emit refreshFinished();
    if (failure)
        throw *failure;
}

QCoro::Task<BackendResponse> Auth::sendRefresh(BackendRequest request)
{
    QPointer<Auth> self(this);
    const auto sends = std::make_shared<RefreshSends>();
    QElapsedTimer sinceFirstSend;
    QElapsedTimer sinceLastSend;
    const auto mayStillSend = [&](std::chrono::milliseconds after) {
        return sends->sent < mostRefreshSends
               && std::chrono::milliseconds(sinceFirstSend.elapsed()) + after + reuseMargin <= spentTokenReuse;
    };
    const auto sendNow = [&] {
        sinceLastSend.start();
        sendOneRefresh(*m_client, request, sends);
    };
    sinceFirstSend.start();
    sendNow();
    for (;;) {
        if (sends->answer)
            co_return BackendResponse(*sends->answer);
        if (sends->pending == 0) {
            // Every send failed. Unless the server refused the token, one
            // that may have reached it may have spent it: ask again in time.
            const auto refusal = std::find_if(sends->failures.cbegin(), sends->failures.cend(), endsSession);
            if (refusal != sends->failures.cend())
                throw BackendError(*refusal);
            const BackendError &last = sends->failures.last();
            const bool tokenMayBeSpent = std::any_of(sends->failures.cbegin(), sends->failures.cend(),
                                              [](const BackendError &error) { return error.mayHaveReachedServer(); });
            const std::chrono::milliseconds pause = sends->sent == 1 ? resendPause : laterResendPause;
            if (!tokenMayBeSpent || !mayStillSend(pause))
                throw BackendError(last);
            qWarning().noquote() << "The answer to a session refresh was lost; asking again:" << last.description();
            if (pause.count() > 0)
                co_await QCoro::sleepFor(pause);
            if (!self)
                throw clientGone();
            sendNow();
            continue;
        }
        // Wait for a send to end; one that is slow to answer gets another
        // beside it while the server would still take the token again.
        std::chrono::milliseconds wait{-1};
        if (mayStillSend(std::chrono::milliseconds(0)))
            wait = std::max(std::chrono::milliseconds(0), slowAnswer - std::chrono::milliseconds(sinceLastSend.elapsed()));
        const auto ended = co_await qCoro(sends.get(), &RefreshSends::sendEnded, wait);
        if (!self)
            throw clientGone();
        if (!ended && !sends->answer && mayStillSend(std::chrono::milliseconds(0))) {
            qWarning().noquote() << "A session refresh is slow to answer; asking again beside it.";
            sendNow();
        }
    }
}

QCoro::Task<void> Auth::refreshFromTimer()
{
    QPointer<Auth> self(this);
    std::optional<BackendError> failure;
    try {
        co_await refreshSession();
    } catch (const BackendError &error) {
        failure = error;
    }
    if (!self || !failure)
        co_return;
    qWarning().noquote() << "Could not refresh the session:" << failure->description();
    if (m_session)
        m_refreshTimer->start(refreshRetry);
}

QCoro::Task<void> Auth::signOut(SignOutScope scope)
{
    QPointer<Auth> self(this);
    co_await waitUntilLoaded();
    if (!m_session)
        co_return;

    std::optional<BackendError> failure;
    try {
        const QString token = co_await bearerToken();
        if (self && m_session) {
            QUrl url = m_client->authURL(QString::fromLatin1("logout"));
            url.setQuery(scope == SignOutScope::Global ? QString::fromLatin1("scope=global")
                                                       : QString::fromLatin1("scope=local"));
            co_await m_client->send(jsonPost(url, QJsonObject(), token));
        }
    } catch (const BackendError &error) {
        // An access token the server no longer knows means it is over there.
        const int status = error.httpStatus();
        if (status != 401 && status != 403 && status != 404)
            failure = error;
    }
    if (!self)
        co_return;
    if (m_session) {
        forgetSession(true);
        publish(AuthChangeEvent::SignedOut);
    }
    if (failure)
        throw *failure;
}

QCoro::AsyncGenerator<AuthStateChange> Auth::stateChanges()
{
    // Registered now, not when the reader first resumes the generator, so
    // nothing published in between is lost.
    auto queue = std::make_shared<AuthStateQueue>();
    m_readers.append(queue);
    if (m_loaded)
        queue->push({AuthChangeEvent::InitialSession, m_session});
    return readQueue(queue);
}

void Auth::adoptSession(const Session &session)
{
    m_session = session;
    scheduleRefresh();
    persist();
}

void Auth::forgetSession(bool signedOut)
{
    if (m_session) {
        m_forgottenRefreshToken = m_session->refreshToken;
        m_forgottenBySignOut = signedOut;
    }
    m_session.reset();
    m_refreshTimer->stop();
    persist();
}

void Auth::scheduleRefresh()
{
    if (!m_session) {
        m_refreshTimer->stop();
        return;
    }
    const qint64 seconds = std::max<qint64>(m_session->expiresAt - refreshMargin(*m_session) - now(), 0);
    m_refreshTimer->start(std::chrono::seconds(seconds));
}

void Auth::publish(AuthChangeEvent event)
{
    const AuthStateChange change{event, m_session};
    m_readers.removeIf([](const std::weak_ptr<AuthStateQueue> &reader) { return reader.expired(); });
    for (const auto &reader : std::as_const(m_readers))
        if (auto queue = reader.lock())
            queue->push(change);
    emit stateChanged(change);
}

void Auth::persist()
{
    m_persistAgain = true;
    if (!m_persisting)
        writeStore();
}

QCoro::Task<void> Auth::writeStore()
{
    // Writes go one at a time and the last state always ends up stored, even
    // when the session changes while the keyring is busy.
    QPointer<Auth> self(this);
    std::shared_ptr<SessionStore> store = m_store;
    m_persisting = true;
    while (self && m_persistAgain) {
        m_persistAgain = false;
        const std::optional<Session> session = m_session;
        const QString forgotten = session ? QString() : m_forgottenRefreshToken;
        const bool signedOut = m_forgottenBySignOut;
        std::optional<BackendError> failure;
        try {
            if (session)
                co_await store->save(QJsonDocument(session->toJson()).toJson(QJsonDocument::Compact));
            else
                co_await store->remove();
        } catch (const BackendError &error) {
            failure = error;
        }
        if (failure)
            qWarning().noquote() << "Could not keep the session:" << failure->description();
        if (!session && !forgotten.isEmpty()) {
            if (failure) {
                // The store still holds a session that is over here: it must
                // not sign anyone in at the next start.
                rememberSignedOut(forgotten);
                if (self && signedOut)
                    emit sessionNotRemoved(failure->description());
            } else {
                forgetSignedOut();
            }
            if (self && m_forgottenRefreshToken == forgotten)
                m_forgottenRefreshToken.clear();
        }
    }
    if (self) {
        m_persisting = false;
        emit storeWritten();
    }
}

void Auth::finishPendingWork(std::chrono::milliseconds limit)
{
    if (!m_refreshing && !m_persisting)
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto wake = [this, &loop] {
        if (!m_refreshing && !m_persisting)
            loop.quit();
    };
    connect(this, &Auth::refreshFinished, &loop, wake, Qt::QueuedConnection);
    connect(this, &Auth::storeWritten, &loop, wake, Qt::QueuedConnection);
    deadline.start(limit);
    loop.exec();
    if (m_refreshing || m_persisting)
        qWarning().noquote() << "The session was still being refreshed or stored when the app ended.";
}

#include "Auth.moc"
