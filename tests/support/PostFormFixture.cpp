/*
 * Signs a test user in through a real AuthManager against the local backend, then lets tests read
 * the outcome from two sides: as that user through the application's client, or with the service
 * key through a second one. The constructor wires both clients; signIn comes next, before any read
 * that needs the user's session. It clears the request log as its last step, so requests() reports
 * what the test itself caused.
 */
#include "support/PostFormFixture.h"

#include "backend/MemorySessionStore.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "services/AuthManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"

#include <QJsonDocument>
#include <QTest>

PostFormFixture::PostFormFixture()
{
    DevBackend::url();
    // Comes before the first backendClient() call here, so the AuthManager is handed a client
    // already set to keep its session in memory. The service client has a store of its own, which
    // keeps the two sessions apart.
    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    m_service = std::make_unique<BackendClient>(QUrl(DevBackend::url()), DevBackend::serviceKey(),
                                                std::make_unique<MemorySessionStore>());
    m_authManager = std::make_unique<AuthManager>(backendClient());
    m_guard = std::make_unique<UnsavedChangesManager>();
}

PostFormFixture::~PostFormFixture() = default;

void PostFormFixture::signIn(const QString &email, qint64 websiteId)
{
    // Clears the one-code-a-minute limit an earlier test may have left behind.
    DevBackend::reset();
    awaitTask(m_authManager->sendOTP(email));
    awaitTask(m_authManager->verifyCode(email, DevBackend::latestCode(email)));
    const auto signedIn = [this] {
        const AuthState::Case kind = m_authManager->authState().kind();
        return kind == AuthState::Case::Ready || kind == AuthState::Case::NeedsWebsiteSelection;
    };
    // Both accepted states will do, because the website is chosen below. Any other state after 10
    // seconds ends the whole test process, as qFatal aborts.
    if (!QTest::qWaitFor(signedIn, 10000))
        qFatal("PostFormFixture: %s did not get signed in", qPrintable(email));
    const AuthState state = m_authManager->authState();
    // A Ready state carries one website, so it is wrapped in a list and the loop below serves both
    // cases.
    const QList<WebsiteWithPermission> websites =
        state.kind() == AuthState::Case::Ready ? QList<WebsiteWithPermission>{state.websiteWithPermission()}
                                               : state.websites();
    for (const WebsiteWithPermission &candidate : websites) {
        if (candidate.website.id == websiteId)
            m_authManager->setAuthState(AuthState::ready(state.user(), candidate));
    }
    DevBackend::clearRequestLog();
}

ViewEnvironment PostFormFixture::environment() const
{
    // These are plain pointers to objects the fixture owns, so the environment must not be used
    // after the fixture is gone.
    return ViewEnvironment{m_authManager.get(), m_guard.get(), nullptr, false};
}

Website PostFormFixture::website(qint64 id) const
{
    return awaitTask(backendClient().from(QStringLiteral("websites")).select().eq(QStringLiteral("id"), id)
                         .fetchOne<Website>());
}

WebsiteUser PostFormFixture::websiteUser(qint64 websiteId, qint64 userId) const
{
    // The call filters by website only; the user is picked out of its answer here.
    const QList<WebsiteUser> users = awaitTask(m_service->rpcDecoded<WebsiteUser>(
        QStringLiteral("get_website_users"), QJsonObject{{QStringLiteral("p_website_id"), websiteId}}));
    for (const WebsiteUser &user : users) {
        if (user.id == userId)
            return user;
    }
    return {};
}

QJsonArray PostFormFixture::rows(const QString &table, const QString &column, qint64 value) const
{
    return awaitTask(m_service->from(table).select().eq(column, value).execute()).toArray();
}

QList<QJsonObject> PostFormFixture::requests(const QString &method, const QString &pathEnd)
{
    QList<QJsonObject> found;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        // The path is compared by its end, so "posts" would also match a path ending in
        // "blog_posts"; a leading slash narrows it to the whole last segment.
        if ((method == QLatin1String("*") || request.value(QLatin1String("method")).toString() == method)
            && request.value(QLatin1String("path")).toString().endsWith(pathEnd))
            found.append(request);
    }
    return found;
}

QJsonValue PostFormFixture::body(const QJsonObject &request)
{
    const QByteArray text = request.value(QLatin1String("body")).toString().toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Text that is empty or not valid JSON gives a null document, which comes back as an empty
    // object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}
