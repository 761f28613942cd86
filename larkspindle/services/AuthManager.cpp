/*
 * Turns the backend's authentication events into the sign-in state the app shows.
 * listenForAuthChanges runs from construction on and hands a session to handleSignedIn, which
 * loads the user and the websites they administer and ends in settle or failSignIn. When the
 * server ends a session, m_authState keeps the old user and m_sessionEnded is set; the next
 * sign-in then either resumes that state or waits in m_pendingSignIn until it is accepted or
 * refused. The coroutines hold a QPointer to the manager, because it can be destroyed while they
 * are suspended.
 */
#include "services/AuthManager.h"

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

// A permission row with the website it is for, read in the same answer; a
// website the user may not see (or that is gone) embeds as null.
struct PermissionWithWebsite
{
    static constexpr const char *recordName = "WebsitePermission";
    // The embedded website comes back under the key "website", the same key that fields reads, so
    // the two must change together.
    static constexpr const char *selection = "*, website:websites!website_id(*)";

    WebsitePermission permission;
    std::optional<Website> website;

    template<class V>
    void fields(V &v)
    {
        // The permission's columns lie flat in the row, so it reads them with the same visitor;
        // only the website is a nested object.
        permission.fields(v);
        v("website", website);
    }
};

// The user id as the platform writes a UUID: 36 characters, upper case.
QString uuidText(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    return uuid.isNull() ? id.toUpper() : uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Wording for the diagnostic lines, with the status and code when there are any: status 403 and
// code X give "BackendError(status 403, code X): ..." followed by the description. Messages for
// the user come from localizedDescription, which leaves these out.
QString fullDescription(const std::exception &error)
{
    if (const auto *backend = dynamic_cast<const BackendError *>(&error)) {
        QStringList parts;
        if (backend->httpStatus() != 0)
            parts << QStringLiteral("status %1").arg(backend->httpStatus());
        if (!backend->code().isEmpty())
            parts << QStringLiteral("code %1").arg(backend->code());
        return parts.isEmpty() ? QStringLiteral("BackendError: %1").arg(backend->description())
                               : QStringLiteral("BackendError(%1): %2").arg(parts.join(QLatin1String(", ")),
                                                                            backend->description());
    }
    return QString::fromUtf8(error.what());
}

QString localizedDescription(const std::exception &error)
{
    if (const auto *backend = dynamic_cast<const BackendError *>(&error))
        return backend->description();
    return QString::fromUtf8(error.what());
}

} // namespace

AuthManager::AuthManager(BackendClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    connect(&m_client.auth(), &Auth::sessionNotRemoved, this, [this](const QString &description) {
        setErrorMessage(tr("You are signed out, but the saved session could not be removed from the keyring. "
                           "It will not be used again.\n\n%1")
                            .arg(description));
    });
    // The task is not awaited: it runs up to its first suspension here and goes on from the event
    // loop. The connection above is made first, so a failure reported early is not missed.
    listenForAuthChanges();
}

void AuthManager::setAuthState(AuthState state)
{
    m_authState = std::move(state);
    emit authStateChanged();
}

void AuthManager::setErrorMessage(const std::optional<QString> &message)
{
    // Setting an equal message again emits nothing, whereas setAuthState signals on each call.
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

QCoro::Task<void> AuthManager::listenForAuthChanges()
{
    QPointer<AuthManager> self(this);
    auto changes = m_client.auth().stateChanges();
    // One element at a time: a sign-in completion is awaited before the next
    // event, so a sign-out that arrives meanwhile is applied after it.
    QCORO_FOREACH(const AuthStateChange &change, changes) {
        if (!self)
            co_return;
        switch (change.event) {
        case AuthChangeEvent::InitialSession:
        case AuthChangeEvent::SignedIn:
            // A session alone does not sign the user in: the state changes only after
            // handleSignedIn has loaded the account. An initial event without a session means
            // nobody is signed in.
            if (change.session)
                co_await handleSignedIn(uuidText(change.session->user.id));
            else
                setAuthState(AuthState::unauthenticated());
            break;
        case AuthChangeEvent::SignedOut:
            // A refused other user leaves the ended session waiting.
            if (!m_sessionEnded)
                setAuthState(AuthState::unauthenticated());
            break;
        case AuthChangeEvent::SessionEnded:
            // With a user on screen the state stays as it is and only the flag is raised, so that
            // settle can compare the next sign-in with it. Without one there is nothing to resume.
            if (m_authState.isSignedIn()) {
                debug(QStringLiteral("DEBUG: The server ended the session"));
                setSessionEnded(true);
            } else {
                setAuthState(AuthState::unauthenticated());
            }
            break;
        default:
            break;
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AuthManager::handleSignedIn(const QString &userId)
{
    QPointer<AuthManager> self(this);
    debug(QStringLiteral("DEBUG: handleSignedIn called with userId: ") + userId);
    try {
        // May refresh the session first; throws when nobody is signed in.
        const Session session = co_await m_client.auth().session();
        if (!self)
            co_return;
        const QString email = session.user.email;
        debug(QStringLiteral("DEBUG: Session email: ") + (email.isEmpty() ? QStringLiteral("nil") : email));

        std::optional<AppUser> user = co_await fetchAppUserByAuthId(userId);
        if (!self)
            co_return;
        debug(QStringLiteral("DEBUG: fetchAppUser by auth_id result: ") + (user ? user->email : QStringLiteral("nil")));

        // The email is a second way to the account, tried only when no row carries the auth id. A
        // failed request does not lead here; it throws to the handler below.
        if (!user && !email.isEmpty()) {
            debug(QStringLiteral("DEBUG: Trying fetchAppUserByEmail with: ") + email);
            user = co_await fetchAppUserByEmail(email);
            if (!self)
                co_return;
            debug(QStringLiteral("DEBUG: fetchAppUserByEmail result: ") + (user ? user->email : QStringLiteral("nil")));
        }

        if (!user) {
            debug(QStringLiteral("DEBUG: No app_user found"));
            failSignIn(tr("No account found. Please contact support."));
            co_return;
        }
        debug(QStringLiteral("DEBUG: Found app_user id: %1, email: %2").arg(user->id).arg(user->email));

        const QList<WebsiteWithPermission> websites = co_await fetchAdminWebsites(user->id);
        if (!self)
            co_return;
        debug(QStringLiteral("DEBUG: Found %1 website permissions").arg(websites.size()));
        if (websites.isEmpty()) {
            failSignIn(tr("You don't have admin access to any websites. This app is for website administrators only."));
            co_return;
        }

        // Stored before settle runs, since settle looks for the chosen website in
        // m_cachedWebsites.
        m_cachedUser = *user;
        m_cachedWebsites = websites;
        // A single website is chosen without asking; two or more lead to the selector.
        if (websites.size() == 1)
            settle(AuthState::ready(*user, websites.first()));
        else
            settle(AuthState::needsWebsiteSelection(*user, websites));
    } catch (const std::exception &error) {
        // The manager may have gone while the failed call was suspended, so this comes before
        // debug and failSignIn touch it.
        if (!self)
            co_return;
        debug(QStringLiteral("DEBUG: Error in handleSignedIn: ") + fullDescription(error));
        failSignIn(tr("Failed to load user data: ") + localizedDescription(error));
    }
}

// Applies a completed sign-in. Without an ended session the new state simply takes effect;
// otherwise it is compared with the state still on screen and either resumes it or is held back as
// pending.
void AuthManager::settle(AuthState state)
{
    if (!m_sessionEnded) {
        setAuthState(std::move(state));
        return;
    }
    // The same user on a website they still administer picks up where the
    // ended session left off: same screen, forms and edits.
    const bool sameUser = state.user().id == m_authState.user().id;
    // Only the ready state has a chosen website; at the selector there is none to keep.
    bool keepsWebsite = true;
    if (m_authState.kind() == AuthState::Case::Ready) {
        // With website 7 chosen and 3 and 9 read again, nothing matches and the sign-in becomes
        // pending, even for the same user.
        const qint64 chosen = m_authState.websiteWithPermission().website.id;
        keepsWebsite = std::any_of(m_cachedWebsites.cbegin(), m_cachedWebsites.cend(),
                                   [chosen](const WebsiteWithPermission &candidate) {
                                       return candidate.website.id == chosen;
                                   });
    }
    if (sameUser && keepsWebsite) {
        debug(QStringLiteral("DEBUG: Session resumed"));
        m_client.auth().forgetEndedSession();
        // A ready state is left untouched, so no authStateChanged disturbs the open screen. At the
        // selector the new state replaces the old one, because the list of websites may have
        // changed, perhaps to a single one.
        if (m_authState.kind() != AuthState::Case::Ready)
            setAuthState(std::move(state));
        setSessionEnded(false);
        // The websites were read again: what they no longer administer is
        // checked as at a sign-in.
        emit adminWebsitesReread();
        return;
    }
    // Another user, or one who lost the chosen website, would replace what is on screen. The state
    // is parked and m_sessionEnded stays set until acceptPendingSignIn or refusePendingSignIn
    // decides.
    m_pendingSignIn = std::move(state);
    emit pendingSignInChanged();
}

void AuthManager::acceptPendingSignIn()
{
    if (!m_pendingSignIn)
        return;
    // Emptied before the signals below go out, so a slot that calls this method again returns at
    // the check above.
    AuthState state = *std::exchange(m_pendingSignIn, std::nullopt);
    m_client.auth().forgetEndedSession();
    // Cleared before the state changes, so listeners to authStateChanged no longer see an ended
    // session.
    setSessionEnded(false);
    setAuthState(std::move(state));
    emit pendingSignInChanged();
}

QCoro::Task<void> AuthManager::refusePendingSignIn()
{
    if (!m_pendingSignIn)
        co_return;
    // m_sessionEnded is left set on purpose: the SignedOut event that follows a sign-out then
    // keeps the old state, and another sign-in can still resume it.
    m_pendingSignIn.reset();
    emit pendingSignInChanged();
    co_await signOutHere();
}

QCoro::Task<void> AuthManager::signOutHere()
{
    QPointer<AuthManager> self(this);
    try {
        co_await m_client.auth().signOut(Auth::SignOutScope::Local);
    } catch (const std::exception &error) {
        // A failure is only logged and not passed on, so callers need no handler of their own.
        if (self)
            debug(QStringLiteral("DEBUG: Error signing out: ") + fullDescription(error));
    }
}

// A sign-in that cannot be completed: while an ended session waits, it stays
// waiting (and the half-done sign-in is undone); otherwise nobody is signed in.
void AuthManager::failSignIn(const QString &message)
{
    setErrorMessage(message);
    if (!m_sessionEnded) {
        setAuthState(AuthState::unauthenticated());
        return;
    }
    // Not awaited, as this is a plain function: the sign-out continues by itself and catches its
    // own errors.
    signOutHere();
}

void AuthManager::setSessionEnded(bool ended)
{
    if (m_sessionEnded == ended)
        return;
    m_sessionEnded = ended;
    emit sessionEndedChanged();
}

QCoro::Task<std::optional<AppUser>> AuthManager::fetchAppUserByAuthId(const QString &authId)
{
    // The id arrives in upper case from uuidText and is looked up in lower case. No row gives
    // nullopt, which sends handleSignedIn on to the email; of several rows the first is taken.
    const QList<AppUser> users = decodeRecords<AppUser>(co_await m_client.from(QStringLiteral("app_users"))
                                                            .select(QStringLiteral("*"))
                                                            .eq(QStringLiteral("auth_id"), authId.toLower())
                                                            .execute());
    co_return users.isEmpty() ? std::nullopt : std::optional<AppUser>(users.first());
}

QCoro::Task<std::optional<AppUser>> AuthManager::fetchAppUserByEmail(const QString &email)
{
    const QList<AppUser> users = decodeRecords<AppUser>(co_await m_client.from(QStringLiteral("app_users"))
                                                            .select(QStringLiteral("*"))
                                                            .eq(QStringLiteral("email"), email)
                                                            .execute());
    co_return users.isEmpty() ? std::nullopt : std::optional<AppUser>(users.first());
}

QCoro::Task<QList<WebsiteWithPermission>> AuthManager::fetchAdminWebsites(qint64 userId)
{
    // One request for the permissions and their websites: the website
    // selector waits for it at every start.
    const QList<PermissionWithWebsite> permissions = decodeRecords<PermissionWithWebsite>(
        co_await m_client.from(QStringLiteral("website_permissions"))
            .select(QString::fromLatin1(PermissionWithWebsite::selection))
            .eq(QStringLiteral("user_id"), userId)
            .eq(QStringLiteral("permission_type"), QStringLiteral("admin"))
            .execute());
    QList<WebsiteWithPermission> result;
    for (const PermissionWithWebsite &row : permissions) {
        // Rows without a website are dropped: three permissions, one of them with a null website,
        // give two entries. If none is left, handleSignedIn refuses the sign-in.
        if (row.permission.websiteId && row.website)
            result.append(WebsiteWithPermission{*row.website, row.permission});
    }
    co_return result;
}

QCoro::Task<void> AuthManager::sendOTP(const QString &email)
{
    co_await m_client.auth().signInWithOtp(email);
}

// Changes no state here: m_authState follows from the events that listenForAuthChanges receives.
// Errors pass to the caller that awaits this.
QCoro::Task<void> AuthManager::verifyCode(const QString &email, const QString &code)
{
    co_await m_client.auth().verifyOtp(email, code);
}

void AuthManager::debug(const QString &line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Flushed after each line, so that the output appears at once even when stdout is a pipe or a
    // file and would be buffered.
    std::fflush(stdout);
    emit diagnosticWritten(line);
}
