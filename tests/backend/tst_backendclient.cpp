// The backend client against the local backend: queries, remote functions,
// sign-in by e-mailed code, the stored session, refresh, sign-out, storage and
// readable errors.

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/MemorySessionStore.h"
#include "backend/Storage.h"
#include "backend/UrlEncoding.h"
#include "models/DocumentLock.h"
#include "models/Tag.h"
#include "models/WebsiteUser.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/AuthChanges.h"
#include "support/AwaitTask.h"
#include "support/FaultProxy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

template<class T> T result(QCoro::Task<T> task) { return awaitTask(std::move(task)); }

namespace {

// A client of the local backend with its session in memory.
struct Client
{
    MemorySessionStore *store;
    std::unique_ptr<BackendClient> backend;

    // `url`: where the backend is reached (a FaultProxy's address), when not directly.
    explicit Client(std::optional<QByteArray> stored = std::nullopt, QUrl url = {})
    {
        auto memory = std::make_unique<MemorySessionStore>(std::move(stored));
        store = memory.get();
        backend = std::make_unique<BackendClient>(url.isEmpty() ? QUrl(DevBackend::url()) : url, DevBackend::anonKey(),
                                                  std::move(memory));
    }
    BackendClient *operator->() { return backend.get(); }
    Auth &auth() { return backend->auth(); }

    Session signIn(const QString &email)
    {
        result(auth().signInWithOtp(email));
        return result(auth().verifyOtp(email, DevBackend::latestCode(email)));
    }
};


BackendError failure(QCoro::Task<void> task)
{
    try {
        result(std::move(task));
    } catch (const BackendError &error) {
        return error;
    }
    throw std::runtime_error("the request succeeded");
}

template<class T>
BackendError failure(QCoro::Task<T> task)
{
    return failure([](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await inner; }(std::move(task)));
}

// No token of the session in a text meant for people.
void verifyNoSecrets(const QString &text, const Session &session)
{
    QVERIFY2(!text.contains(session.accessToken), qPrintable(text));
    QVERIFY2(!text.contains(session.refreshToken), qPrintable(text));
    QVERIFY2(!text.contains(DevBackend::anonKey()), qPrintable(text));
}

} // namespace

class BackendClientTest : public BackendTest
{
    Q_OBJECT

private slots:

    void selectWithLockEmbed()
    {
        Client client;
        client.signIn("admin@example.com");
        const QList<DocumentLock> locks = result(client->from("document_locks")
                                                     .select(DocumentLock::selection)
                                                     .eq("website_id", 1)
                                                     .order("id")
                                                     .fetch<DocumentLock>());
        QCOMPARE(locks.size(), 2);
        QCOMPARE(locks[0].lockedByUser->firstName, "Ada");
        QVERIFY(locks[0].lockedByUser->profilePicture);
        QVERIFY(!locks[1].lockedByUser->profilePicture);

        // The same query as nobody: row-level security hides every lock.
        Client anonymous;
        QCOMPARE(result(anonymous->from("document_locks").select("*").eq("website_id", 1).fetch<DocumentLock>()).size(), 0);
    }

    void filtersAndOrder()
    {
        Client client;
        client.signIn("admin@example.com");
        const QList<Tag> tags = result(client->from("tags").select("*").eq("website_id", 1).order("id", SortOrder::Descending).fetch<Tag>());
        QVERIFY(tags.size() >= 2);
        QVERIFY(tags[0].id > tags[1].id);

        const QList<Tag> picked = result(client->from("tags").select("*").in("id", QList<qint64>{tags[0].id, tags[1].id}).order("id").limit(1).fetch<Tag>());
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked[0].id, tags[1].id);

        const QList<Tag> since = result(client->from("tags").select("*").eq("website_id", 1).gte("created_at", "2999-01-01T00:00:00.000Z").fetch<Tag>());
        QVERIFY(since.isEmpty());

        const Tag one = result(client->from("tags").select("*").eq("id", tags[0].id).fetchOne<Tag>());
        QCOMPARE(one, tags[0]);
    }

    void hostileValuesMatchExactly()
    {
        Client client;
        client.signIn("admin@example.com");
        const QString name = QStringLiteral("a,b.(c):d&e=f#g+h %i \"j\" \\k 'l' é");
        result(client->from("tags").insert(QJsonObject{{"website_id", 1}, {"tag_name", name}}).executeWithoutResult());

        const QList<Tag> byEq = result(client->from("tags").select("*").eq("tag_name", name).fetch<Tag>());
        QCOMPARE(byEq.size(), 1);
        QCOMPARE(byEq[0].tagName, name);
        const QList<Tag> byIn = result(client->from("tags").select("*").in("tag_name", QStringList{name, "other"}).fetch<Tag>());
        QCOMPARE(byIn.size(), 1);
        QCOMPARE(byIn[0].id, byEq[0].id);
    }

    void insertUpdateDelete()
    {
        Client client;
        client.signIn("admin@example.com");

        const QJsonValue minimal = result(client->from("tags").insert(QJsonObject{{"website_id", 1}, {"tag_name", "Quiet"}}).execute());
        QVERIFY(minimal.isNull());

        const QList<Tag> inserted = result(client->from("tags")
                                               .insert(QJsonArray{QJsonObject{{"website_id", 1}, {"tag_name", "First"}},
                                                                  QJsonObject{{"website_id", 1}, {"tag_name", "Second"}}})
                                               .returning()
                                               .fetch<Tag>());
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[1].tagName, "Second");
        QVERIFY(inserted[0].id > 0);
        QVERIFY(!inserted[0].createdAt.isEmpty());   // defaults filled in by the database

        const QList<Tag> updated = result(client->from("tags")
                                              .update(QJsonObject{{"tag_name", "Renamed"}, {"slug", "renamed"}})
                                              .eq("id", inserted[0].id)
                                              .returning()
                                              .fetch<Tag>());
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated[0].tagName, "Renamed");
        QCOMPARE(updated[0].slug, std::optional<QString>("renamed"));

        // An update that matches nothing returns no rows and is no error.
        QCOMPARE(result(client->from("tags").update(QJsonObject{{"tag_name", "x"}}).eq("id", -1).returning().execute()), QJsonValue(QJsonArray()));

        result(client->from("tags").remove().eq("id", inserted[0].id).executeWithoutResult());
        QVERIFY(result(client->from("tags").select("*").eq("id", inserted[0].id).fetch<Tag>()).isEmpty());
        QCOMPARE(result(client->from("tags").select("*").eq("id", inserted[1].id).fetch<Tag>()).size(), 1);
    }

    void unfilteredDeleteNeverLeaves()
    {
        Client client;
        client.signIn("admin@example.com");
        DevBackend::clearRequestLog();
        const BackendError error = failure(client->from("tags").remove().executeWithoutResult());
        QCOMPARE(error.httpStatus(), 0);
        for (const QJsonValue &entry : DevBackend::requestLog())
            QVERIFY2(entry["method"].toString() != "DELETE", qPrintable(QJsonDocument(entry.toObject()).toJson()));
        QVERIFY(!result(client->from("tags").select("*").fetch<Tag>()).isEmpty());
    }

    void remoteFunction()
    {
        Client client;
        client.signIn("admin@example.com");
        const QList<WebsiteUser> users = result(client->rpcDecoded<WebsiteUser>("get_website_users", QJsonObject{{"p_website_id", 1}}));
        QCOMPARE(users.size(), 3);
        QCOMPARE(users[0].email, "admin@example.com");

        const QJsonValue raw = result(client->rpc("get_website_users", QJsonObject{{"p_website_id", 1}}));
        QCOMPARE(raw.toArray().size(), 3);

        const BackendError unknown = failure(client->rpc("no_such_function", {}));
        QCOMPARE(unknown.httpStatus(), 404);
        QVERIFY(!unknown.description().isEmpty());
    }

    void signInByCode()
    {
        Client client;
        auto changes = client.auth().stateChanges();
        const AuthStateChange initial = takeAuthChanges(changes, 1).first();
        QCOMPARE(initial.event, AuthChangeEvent::InitialSession);
        QVERIFY(!initial.session);

        result(client.auth().signInWithOtp("admin@example.com"));
        const QString code = DevBackend::latestCode("admin@example.com");
        QCOMPARE(code.size(), 6);

        // A wrong code: the server's own words, and still signed out.
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        const BackendError refused = failure(client.auth().verifyOtp("admin@example.com", wrong));
        QCOMPARE(refused.httpStatus(), 403);
        QCOMPARE(refused.code(), "otp_expired");
        QVERIFY(!refused.description().isEmpty());
        QVERIFY(!client.auth().currentSession());

        const Session session = result(client.auth().verifyOtp("admin@example.com", code));
        QCOMPARE(session.user.email, "admin@example.com");
        QCOMPARE(session.user.id, "a0000000-0000-4000-8000-000000000001");
        QVERIFY(session.expiresAt > QDateTime::currentSecsSinceEpoch());

        const AuthStateChange signedIn = takeAuthChanges(changes, 1).first();
        QCOMPARE(signedIn.event, AuthChangeEvent::SignedIn);
        QCOMPARE(signedIn.session->accessToken, session.accessToken);
        QVERIFY(client.store->contents());
        QCOMPARE(Session::fromJson(QJsonDocument::fromJson(*client.store->contents()).object(), 0).refreshToken,
                 session.refreshToken);

        // Unknown addresses get no code and no account.
        const BackendError unknown = failure(client.auth().signInWithOtp("nobody@example.com"));
        QVERIFY(unknown.httpStatus() >= 400);
        QVERIFY(!unknown.description().isEmpty());
    }

    void sessionRestoredFromStore()
    {
        QByteArray stored;
        {
            Client first;
            first.signIn("editor@example.com");
            stored = *first.store->contents();
        }
        Client again(stored);
        auto changes = again.auth().stateChanges();
        const AuthStateChange initial = takeAuthChanges(changes, 1).first();
        QCOMPARE(initial.event, AuthChangeEvent::InitialSession);
        QVERIFY(initial.session);
        QCOMPARE(initial.session->user.email, "editor@example.com");
        // The restored token works: the editor sees website 3's tags only.
        const QList<Tag> tags = result(again->from("tags").select("*").fetch<Tag>());
        QVERIFY(!tags.isEmpty());
        for (const Tag &tag : tags)
            QCOMPARE(tag.websiteId, 3);
    }

    void expiredStoredSessionIsRefreshedAtStart()
    {
        QByteArray stored;
        Session old;
        {
            Client first;
            old = first.signIn("admin@example.com");
            QJsonObject json = QJsonDocument::fromJson(*first.store->contents()).object();
            json["expires_at"] = QDateTime::currentSecsSinceEpoch() - 5;
            stored = QJsonDocument(json).toJson(QJsonDocument::Compact);
        }
        Client again(stored);
        auto changes = again.auth().stateChanges();
        const AuthStateChange initial = takeAuthChanges(changes, 1).first();
        QVERIFY(initial.session);
        QVERIFY(initial.session->refreshToken != old.refreshToken);
        QVERIFY(initial.session->expiresAt > QDateTime::currentSecsSinceEpoch());
    }

    void refresh()
    {
        Client client;
        const Session before = client.signIn("admin@example.com");
        auto changes = client.auth().stateChanges();
        takeAuthChanges(changes, 1);   // the initial session

        result(client.auth().refreshSession());
        const AuthStateChange refreshed = takeAuthChanges(changes, 1).first();
        QCOMPARE(refreshed.event, AuthChangeEvent::TokenRefreshed);
        QVERIFY(refreshed.session->refreshToken != before.refreshToken);
        QCOMPARE(client.auth().currentSession()->refreshToken, refreshed.session->refreshToken);
        QCOMPARE(Session::fromJson(QJsonDocument::fromJson(*client.store->contents()).object(), 0).refreshToken,
                 refreshed.session->refreshToken);
        QVERIFY(!result(client->from("tags").select("*").fetch<Tag>()).isEmpty());

        // Two refreshes asked for at once spend the single-use token only once.
        auto a = client.auth().refreshSession();
        auto b = client.auth().refreshSession();
        result(std::move(a));
        result(std::move(b));
        QCOMPARE(takeAuthChanges(changes, 1).first().event, AuthChangeEvent::TokenRefreshed);
        QVERIFY(client.auth().currentSession());
    }

    void refreshBeforeExpiry()
    {
        DevBackend::setAccessTokenLifetime(4);
        Client client;
        const Session before = client.signIn("admin@example.com");
        QCOMPARE(before.expiresIn, 4);
        QList<AuthChangeEvent> events;
        connect(&client.auth(), &Auth::stateChanged, this, [&](const AuthStateChange &c) { events.append(c.event); });
        // Due at half the lifetime: well before the token runs out.
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(AuthChangeEvent::TokenRefreshed), 10000);
        QVERIFY(client.auth().currentSession()->refreshToken != before.refreshToken);
        QVERIFY(!result(client->from("tags").select("*").fetch<Tag>()).isEmpty());
    }

    void spentRefreshTokenEndsTheSession()
    {
        Client client;
        const Session session = client.signIn("admin@example.com");
        // Someone else spends the single-use refresh token first.
        QCOMPARE(DevBackend::request("POST", "/auth/v1/token?grant_type=refresh_token", {},
                                     QJsonDocument(QJsonObject{{"refresh_token", session.refreshToken}}).toJson()).status,
                 200);
        // Past the few seconds in which a just-replaced token still refreshes.
        DevBackend::ageSpentRefreshTokens(11);

        auto changes = client.auth().stateChanges();
        takeAuthChanges(changes, 1);
        const BackendError error = failure(client.auth().refreshSession());
        QVERIFY(error.httpStatus() >= 400 && error.httpStatus() < 500);
        verifyNoSecrets(error.description(), session);
        // Ended by the server, not signed out here: nothing goes out as nobody
        // until someone signs in again.
        QCOMPARE(takeAuthChanges(changes, 1).first().event, AuthChangeEvent::SessionEnded);
        QVERIFY(!client.auth().currentSession());
        QCOMPARE(client.store->contents(), std::nullopt);
        QVERIFY(Auth::isSessionEnded(failure(client.auth().bearerToken())));
        QVERIFY(Auth::isSessionEnded(failure(client->from("tags").select("*").execute())));
        // The ended session's own work may still use its access token while it holds.
        QCOMPARE(result(client.auth().bearerTokenOf(session.user.id)), client.auth().endedSession()->accessToken);
        client.auth().forgetEndedSession();
        QCOMPARE(result(client.auth().bearerToken()), DevBackend::anonKey());
    }

    void refreshFailureOnTheWireKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("503") << 503;
        QTest::newRow("500") << 500;
        QTest::newRow("429") << 429;
        // Not the auth service's refusal of the token: a proxy or gateway in between.
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("400 without a refusal code") << 400;
    }

    void refreshFailureOnTheWireKeepsTheSession()
    {
        QFETCH(int, status);
        Client client;
        client.signIn("admin@example.com");
        QList<AuthChangeEvent> events;
        connect(&client.auth(), &Auth::stateChanged, this, [&](const AuthStateChange &c) { events.append(c.event); });
        DevBackend::injectFault("POST", "/auth/v1/token", status);
        const BackendError error = failure(client.auth().refreshSession());
        QCOMPARE(error.httpStatus(), status);
        QVERIFY(!events.contains(AuthChangeEvent::SignedOut));
        QVERIFY(client.auth().currentSession());
        QVERIFY(client.store->contents());
        result(client.auth().refreshSession());   // the server is back
    }

    // The refresh reaches the server, which spends the token, but its answer
    // is lost: asked again at once, within the seconds in which the server
    // still takes the spent token, the session carries on.
    void refreshWhoseAnswerIsLostKeepsTheSession()
    {
        FaultProxy proxy(QUrl(DevBackend::url()));
        Client client(std::nullopt, proxy.url());
        const Session before = client.signIn("admin@example.com");

        proxy.dropAnswer("POST", QStringLiteral("/auth/v1/token"));
        // A refresh that fails fails this test alone: thrown out of it, it would end the whole run.
        QVERIFY_THROWS_NO_EXCEPTION(result(client.auth().refreshSession()));
        QCOMPARE(proxy.requestCount("POST", QStringLiteral("/auth/v1/token")), 2);
        QVERIFY(client.auth().currentSession());
        const Session after = *client.auth().currentSession();
        QVERIFY(after.refreshToken != before.refreshToken);
        QCOMPARE(Session::fromJson(QJsonDocument::fromJson(*client.store->contents()).object(), 0).refreshToken,
                 after.refreshToken);
        // Long after: the token kept is the one the server holds.
        DevBackend::ageSpentRefreshTokens(11);
        QVERIFY_THROWS_NO_EXCEPTION(result(client.auth().refreshSession()));
        QVERIFY(client.auth().currentSession());
        QList<Tag> tags;
        QVERIFY_THROWS_NO_EXCEPTION(tags = result(client->from("tags").select("*").fetch<Tag>()));
        QVERIFY(!tags.isEmpty());
    }

    // A refresh that is slow to answer (the server spends the token, then
    // takes its time, or the answer does) keeps the session as a lost one
    // does: a second send goes out beside the first while the server still
    // takes the spent token, and whichever answers first is taken.
    void slowRefreshAnswerKeepsTheSession_data()
    {
        QTest::addColumn<int>("serverDelayMs");    // every refresh the server carries out, after this wait
        QTest::addColumn<int>("answerDelayMs");    // the first answer reaches the client this late
        QTest::addColumn<bool>("firstAnswerLost"); // and is then lost
        QTest::addColumn<int>("againLost");        // the answers of this many sends after it are lost
        QTest::newRow("every answer takes 4 s") << 4000 << 0 << false << 0;
        QTest::newRow("the answer takes 4 s, asking again gets none") << 0 << 4000 << false << 2;
        QTest::newRow("the answer is lost after 4 s") << 0 << 4000 << true << 0;
    }

    void slowRefreshAnswerKeepsTheSession()
    {
        QFETCH(int, serverDelayMs);
        QFETCH(int, answerDelayMs);
        QFETCH(bool, firstAnswerLost);
        QFETCH(int, againLost);
        const QString token = QStringLiteral("/auth/v1/token");
        FaultProxy proxy(QUrl(DevBackend::url()));
        const auto carriedOut = [&token] {
            QList<int> statuses;
            for (const QJsonValue &entry : DevBackend::requestLog())
                if (entry["path"].toString() == token)
                    statuses.append(entry["status"].toInt());
            return statuses;
        };
        // However this row ends, failed or not, no send is left for the server
        // to carry out in the next one.
        const auto settle = qScopeGuard([&] {
            QTest::qWaitFor([&] { return carriedOut().size() >= proxy.requestCount("POST", token); }, 15000);
        });
        Client client(std::nullopt, proxy.url());
        const Session before = client.signIn("admin@example.com");
        QList<AuthChangeEvent> events;
        connect(&client.auth(), &Auth::stateChanged, this, [&](const AuthStateChange &c) { events.append(c.event); });

        if (serverDelayMs > 0)
            DevBackend::injectFault("POST", token, 0, 4, serverDelayMs);   // both refreshes of the test
        if (firstAnswerLost)
            proxy.dropAnswer("POST", token, 1, std::chrono::milliseconds(answerDelayMs));
        else if (answerDelayMs > 0)
            proxy.delayAnswer("POST", token, std::chrono::milliseconds(answerDelayMs));
        if (againLost > 0)
            proxy.dropAnswer("POST", token, againLost);

        // A refresh that fails fails this row alone: thrown out of the test, it would end the whole run.
        QVERIFY_THROWS_NO_EXCEPTION(result(client.auth().refreshSession()));
        QCOMPARE(proxy.requestCount("POST", token), 2);
        QVERIFY(!events.contains(AuthChangeEvent::SessionEnded));
        QVERIFY(client.auth().currentSession());
        const Session after = *client.auth().currentSession();
        QVERIFY(after.refreshToken != before.refreshToken);
        QCOMPARE(Session::fromJson(QJsonDocument::fromJson(*client.store->contents()).object(), 0).refreshToken,
                 after.refreshToken);
        // Long after (once the server has carried out the second send too):
        // the token kept is one the server holds. Both sends took the token:
        // the second came within the seconds the server takes it again.
        QTRY_COMPARE_WITH_TIMEOUT(carriedOut(), QList<int>({200, 200}), 10000);
        DevBackend::ageSpentRefreshTokens(11);
        QVERIFY_THROWS_NO_EXCEPTION(result(client.auth().refreshSession()));
        QVERIFY(client.auth().currentSession());
        QVERIFY(!events.contains(AuthChangeEvent::SessionEnded));
        QList<Tag> tags;
        QVERIFY_THROWS_NO_EXCEPTION(tags = result(client->from("tags").select("*").fetch<Tag>()));
        QVERIFY(!tags.isEmpty());
        // No send is left for the server to carry out in the next test.
        QTRY_COMPARE_WITH_TIMEOUT(carriedOut().size(), proxy.requestCount("POST", token), 10000);
        QVERIFY(!carriedOut().contains(400));
    }

    // The app ends while a refresh is on its way: the store is left holding
    // the new token, not the one the server has just spent.
    void endingWaitsForARefreshOnItsWay()
    {
        Client client;
        const Session before = client.signIn("admin@example.com");
        auto refresh = client.auth().refreshSession();
        client.auth().finishPendingWork(std::chrono::seconds(10));
        QVERIFY(client.store->contents());
        const Session stored = Session::fromJson(QJsonDocument::fromJson(*client.store->contents()).object(), 0);
        QVERIFY(stored.refreshToken != before.refreshToken);
        QCOMPARE(stored.refreshToken, client.auth().currentSession()->refreshToken);
        result(std::move(refresh));
        // Nothing on its way: no wait at all.
        QElapsedTimer idle;
        idle.start();
        client.auth().finishPendingWork(std::chrono::seconds(10));
        QVERIFY(idle.elapsed() < 1000);
    }

    // A store that refuses to remove the session at sign-out (the server not
    // reached either): the user is told, and the session left in the store
    // signs nobody in at the next start; a later start that can remove it does.
    void sessionTheStoreKeptAfterSignOutIsNeverUsed()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().remove(QStringLiteral("session"));
        std::optional<QByteArray> kept;
        {
            Client client;
            client.signIn("admin@example.com");
            QSignalSpy refused(&client.auth(), &Auth::sessionNotRemoved);
            client.store->setRefusesRemoval(true);
            DevBackend::injectFault("POST", "/auth/v1/logout", 503);
            failure(client.auth().signOut());
            QTRY_COMPARE(refused.size(), 1);
            QVERIFY(!client.auth().currentSession());
            kept = client.store->contents();
            QVERIFY(kept);
        }
        {
            Client again(kept);
            auto changes = again.auth().stateChanges();
            const AuthStateChange initial = takeAuthChanges(changes, 1).first();
            QCOMPARE(initial.event, AuthChangeEvent::InitialSession);
            QVERIFY(!initial.session);
            QVERIFY(!again.auth().currentSession());
            QCOMPARE(result(again.auth().bearerToken()), DevBackend::anonKey());
            // Removed this time.
            QTRY_COMPARE(again.store->contents(), std::nullopt);
        }
        QVERIFY(!QSettings().contains(QStringLiteral("session/signedOutDigests")));
        // A session signed in afresh is used as ever.
        Client fresh;
        fresh.signIn("editor@example.com");
        Client next(fresh.store->contents());
        auto changes = next.auth().stateChanges();
        QVERIFY(takeAuthChanges(changes, 1).first().session);
    }

    void signOut()
    {
        Client client;
        const Session session = client.signIn("admin@example.com");
        auto changes = client.auth().stateChanges();
        takeAuthChanges(changes, 1);

        result(client.auth().signOut());
        const AuthStateChange out = takeAuthChanges(changes, 1).first();
        QCOMPARE(out.event, AuthChangeEvent::SignedOut);
        QVERIFY(!out.session);
        QCOMPARE(client.store->contents(), std::nullopt);

        bool sawLogout = false;
        for (const QJsonValue &entry : DevBackend::requestLog())
            sawLogout |= entry["path"].toString() == "/auth/v1/logout" && entry["query"].toString().contains("scope=global");
        QVERIFY(sawLogout);
        // Global scope: the refresh token no longer works anywhere.
        QCOMPARE(DevBackend::request("POST", "/auth/v1/token?grant_type=refresh_token", {},
                                     QJsonDocument(QJsonObject{{"refresh_token", session.refreshToken}}).toJson()).status,
                 400);
    }

    void signOutWhenServerFails()
    {
        Client client;
        const Session session = client.signIn("admin@example.com");
        auto changes = client.auth().stateChanges();
        takeAuthChanges(changes, 1);

        DevBackend::injectFault("POST", "/auth/v1/logout", 503);
        const BackendError error = failure(client.auth().signOut());
        QCOMPARE(error.httpStatus(), 503);
        verifyNoSecrets(error.description(), session);
        // Signed out here all the same.
        QCOMPARE(takeAuthChanges(changes, 1).first().event, AuthChangeEvent::SignedOut);
        QVERIFY(!client.auth().currentSession());
        QCOMPARE(client.store->contents(), std::nullopt);
        QCOMPARE(result(client.auth().bearerToken()), DevBackend::anonKey());
    }

    void storageRoundTrip()
    {
        Client client;
        client.signIn("admin@example.com");
        // Characters that would end the path or start a query if they were not encoded.
        const QString path = QStringLiteral("1/%1-%2 odd?name=&x+y,z.png")
                                 .arg(QDateTime::currentMSecsSinceEpoch())
                                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QByteArray bytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n not really an image");
        result(client->storage().upload(path, bytes, "image/png"));

        const QString publicPath = "/storage/v1/object/public/media/" + UrlEncoding::objectPath(path);
        TestHttp::Reply download = DevBackend::request("GET", publicPath);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, bytes);

        // No overwrite: the same path again is refused in the server's words.
        const BackendError duplicate = failure(client->storage().upload(path, "other", "image/png"));
        QCOMPARE(duplicate.httpStatus(), 409);
        QCOMPARE(duplicate.description(), "The resource already exists");
        QCOMPARE(DevBackend::request("GET", publicPath).body, bytes);

        result(client->storage().remove({path}));
        QCOMPARE(DevBackend::request("GET", publicPath).status, 404);

        // Nobody signed in may not upload.
        Client anonymous;
        const BackendError refused = failure(anonymous->storage().upload("1/x.png", bytes, "image/png"));
        QCOMPARE(refused.httpStatus(), 403);
    }

    void errorsAreReadable()
    {
        Client client;
        const Session session = client.signIn("admin@example.com");

        // 409: a unique violation, in the database's words.
        const Tag tag = result(client->from("tags").select("*").eq("website_id", 1).limit(1).fetchOne<Tag>());
        const BackendError conflict = failure(
            client->from("tags").insert(QJsonObject{{"id", tag.id}, {"website_id", 1}, {"tag_name", "Copy"}}).execute());
        QCOMPARE(conflict.httpStatus(), 409);
        QCOMPARE(conflict.code(), "23505");
        QVERIFY2(conflict.description().contains("duplicate key"), qPrintable(conflict.description()));
        verifyNoSecrets(conflict.description(), session);

        // 403: writing into a website the user does not administer.
        const BackendError forbidden = failure(
            client->from("tags").insert(QJsonObject{{"website_id", 3}, {"tag_name", "Not mine"}}).execute());
        QCOMPARE(forbidden.httpStatus(), 403);
        QVERIFY(!forbidden.description().isEmpty());
        verifyNoSecrets(forbidden.description(), session);

        // 401: an access token the server rejects (expired), presented from a
        // stored session that still looks fresh to the client.
        QJsonObject stale = session.toJson();
        stale["access_token"] = QString::fromLatin1(DevBackend::signToken(
            {{"sub", session.user.id}, {"email", session.user.email}, {"role", "authenticated"}, {"aud", "authenticated"},
             {"iat", QDateTime::currentSecsSinceEpoch() - 7200}, {"exp", QDateTime::currentSecsSinceEpoch() - 3600}}));
        Client staleClient(QJsonDocument(stale).toJson(QJsonDocument::Compact));
        const BackendError unauthorized = failure(staleClient->from("tags").select("*").execute());
        QCOMPARE(unauthorized.httpStatus(), 401);
        QVERIFY(!unauthorized.description().isEmpty());
        verifyNoSecrets(unauthorized.description(), Session::fromJson(stale, 0));

        // One undecodable row fails the whole answer, readably.
        const BackendError decoding = failure(client->from("tags").select("id,tag_name").fetch<Tag>());
        QCOMPARE(decoding.code(), "decoding");
        QVERIFY2(decoding.description().contains("created_at"), qPrintable(decoding.description()));

        // A server that cannot be reached.
        BackendClient nowhere(QUrl("http://127.0.0.1:9"), DevBackend::anonKey(), std::make_unique<MemorySessionStore>());
        const BackendError transport = failure(nowhere.from("tags").select("*").execute());
        QCOMPARE(transport.httpStatus(), 0);
        QVERIFY2(transport.description().startsWith("Could not reach the server"), qPrintable(transport.description()));
        // Refused: nothing was sent, so nothing can have been written.
        QVERIFY(!transport.mayHaveReachedServer());
    }

    // A server that takes the request and then says nothing: the request
    // fails with a message that says so, rather than waiting on.
    void unansweredRequestFailsWithATimeoutMessage()
    {
        Client client;
        client.signIn("admin@example.com");
        client->setRequestTimeout(std::chrono::milliseconds(1000));
        DevBackend::injectFault("GET", "/rest/v1/tags", 0, 1, 4000);
        const BackendError silence = failure(client->from("tags").select("*").execute());
        QCOMPARE(silence.httpStatus(), 0);
        QCOMPARE(silence.description(),
                 QStringLiteral("The server did not answer within 1 s. Check your connection and try again."));
        // Nothing is left behind: the next request is answered.
        client->setRequestTimeout(std::chrono::seconds(30));
        QVERIFY(!result(client->from("tags").select("*").eq("website_id", 1).fetch<Tag>()).isEmpty());
    }

    // A read made for an owner that is gone when its answer comes is not read:
    // it ends with an error instead of rows nobody waits for. Reads made
    // outside an owner's time, or for one still there, are read as ever.
    void answerForAnOwnerThatIsGoneIsNotRead()
    {
        Client client;
        client.signIn("admin@example.com");
        const auto tags = [&client](QObject *owner) {
            AnswersFor scope(owner);
            return client->from("tags").select("*").eq("website_id", 1).fetch<Tag>();
        };
        auto owner = std::make_unique<QObject>();
        QVERIFY(!result(tags(owner.get())).isEmpty());

        QCoro::Task<QList<Tag>> unwanted = tags(owner.get());
        QCoro::Task<QList<Tag>> unowned = tags(nullptr);
        owner.reset();
        QCOMPARE(failure(std::move(unwanted)).code(), QStringLiteral("unwanted"));
        QVERIFY(!result(std::move(unowned)).isEmpty());
        QCOMPARE(AnswersFor::owner(), nullptr);
    }

    // The code after a request goes on as soon as the answer is in, before
    // what waits in the event loop by then (at start-up, the window's first
    // paint), so the next request of a chain leaves at once.
    void answerIsTakenBeforeWhatWaitsInTheEventLoop()
    {
        Client client;
        client.signIn("admin@example.com");
        // The manager hears of an answer just before the request's own code:
        // a call it queues then stands for what waits in the event loop.
        bool queuedRan = false;
        const auto queue = QObject::connect(client->network(), &QNetworkAccessManager::finished,
                                            [&queuedRan] { QTimer::singleShot(0, [&queuedRan] { queuedRan = true; }); });
        bool takenFirst = false;
        const auto read = [&]() -> QCoro::Task<void> {
            co_await client->from("tags").select("*").eq("website_id", 1).execute();
            takenFirst = !queuedRan;
        };
        result(read());
        QObject::disconnect(queue);
        QVERIFY2(takenFirst, "the answer waited behind a call queued after it came");
        // The queued call still runs, while its flag is there.
        QTRY_VERIFY(queuedRan);
    }

    // A read leaves as soon as it is made, while this thread is still busy
    // (at start-up: building the first window) and has not returned to the
    // event loop. A listener on a thread of its own sees it arrive.
    void readLeavesBeforeTheEventLoopRuns()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
        QCOMPARE(::listen(listener, 4), 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);

        std::promise<QByteArray> requestLine;
        std::future<QByteArray> arrived = requestLine.get_future();
        std::thread server([listener, &requestLine] {
            const int connection = ::accept(listener, nullptr, nullptr);
            QByteArray received;
            char buffer[1024];
            while (connection >= 0 && !received.contains("\r\n")) {
                const ssize_t count = ::read(connection, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                received.append(buffer, count);
            }
            requestLine.set_value(received.left(received.indexOf("\r\n")));
            if (connection >= 0)
                ::close(connection);
        });

        BackendClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port))),
                             QStringLiteral("key"), std::make_unique<MemorySessionStore>());
        QCoro::Task<QJsonValue> read = client.from("tags").select("*").execute();
        const bool sent = arrived.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        ::shutdown(listener, SHUT_RDWR);
        server.join();
        ::close(listener);
        QVERIFY2(sent, "the request waited for the event loop");
        QVERIFY2(arrived.get().startsWith("GET /rest/v1/tags?select=*"), "another request arrived");
        // The listener hung up without an answer.
        QCOMPARE(failure(std::move(read)).httpStatus(), 0);
    }
};

QTEST_GUILESS_MAIN(BackendClientTest)
#include "tst_backendclient.moc"
