/*
 * Drives the auth object of a BackendClient through start, session restore, expiry and sign-out,
 * with an in-memory store in place of a persistent one. Each test seeds the store, builds the
 * client on it, then reads events from a stateChanges() stream through takeAuthChanges. The
 * results are checked against currentSession(), the awaited bearerToken() and session(), and in
 * some tests the store's contents. The streams are opened before the action under test, and a
 * stream keeps its position between reads.
 */
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/MemorySessionStore.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

#include "support/AuthChanges.h"
#include "support/AwaitTask.h"

// Auth without a server: the stored session at start, the order of state
// changes, and sign-out when the server cannot be reached (nothing listens
// on the discard port of the loopback address).
class AuthTest : public QObject
{
    Q_OBJECT

    const QUrl unreachable{QStringLiteral("http://127.0.0.1:9")};

    // The offset moves only expires_at: 3600 gives a session with an hour left, -10 one that ended
    // ten seconds ago. expires_in stays 3600 either way, so an expired session is recognisable
    // only by expires_at.
    static QByteArray storedSession(qint64 expiresInSeconds)
    {
        const QJsonObject json{
            {"access_token", "stored-access"}, {"refresh_token", "stored-refresh"}, {"token_type", "bearer"},
            {"expires_in", 3600}, {"expires_at", QDateTime::currentSecsSinceEpoch() + expiresInSeconds},
            {"user", QJsonObject{{"id", "0f8e6c1a-7b2d-4e5f-9a8b-1c2d3e4f5a6b"}, {"email", "admin@example.com"}}}};
        return QJsonDocument(json).toJson(QJsonDocument::Compact);
    }


private slots:
    void startsWithoutStoredSession()
    {
        BackendClient client(unreachable, "anon.key.x", std::make_unique<MemorySessionStore>());
        auto changes = client.auth().stateChanges();
        const auto first = takeAuthChanges(changes, 1).first();
        QCOMPARE(first.event, AuthChangeEvent::InitialSession);
        QVERIFY(!first.session);
        QVERIFY(!client.auth().currentSession());
        // With nobody signed in, the bearer token falls back to the key given to the client, while
        // session() has no such fallback and throws.
        QCOMPARE(awaitTask(client.auth().bearerToken()), "anon.key.x");
        QVERIFY_THROWS_EXCEPTION(BackendError, awaitTask(client.auth().session()));
    }

    void restoresStoredSessionForEveryReader()
    {
        BackendClient client(unreachable, "anon.key.x", std::make_unique<MemorySessionStore>(storedSession(3600)));
        auto early = client.auth().stateChanges();
        // Both streams exist before either is read, so the loop shows that one reader taking
        // InitialSession does not use it up for the other.
        auto late = client.auth().stateChanges();
        for (auto *changes : {&early, &late}) {
            const auto first = takeAuthChanges(*changes, 1).first();
            QCOMPARE(first.event, AuthChangeEvent::InitialSession);
            QVERIFY(first.session);
            QCOMPARE(first.session->user.email, "admin@example.com");
        }
        QCOMPARE(awaitTask(client.auth().bearerToken()), "stored-access");
        QCOMPARE(awaitTask(client.auth().session()).accessToken, "stored-access");
    }

    void unreadableStoredSessionIsDropped()
    {
        // The JSON object is never closed, so it cannot be parsed.
        auto store = std::make_unique<MemorySessionStore>(QByteArray("{\"access_token\": 12"));
        // Taken before the move, because the unique_ptr is null once the client has been given the
        // store.
        MemorySessionStore *storePointer = store.get();
        BackendClient client(unreachable, "anon.key.x", std::move(store));
        auto changes = client.auth().stateChanges();
        QVERIFY(!takeAuthChanges(changes, 1).first().session);
        // The entry must be gone altogether: an empty byte array would not equal nullopt.
        QCOMPARE(storePointer->contents(), std::nullopt);
    }

    void expiredSessionIsKeptWhileServerIsUnreachable()
    {
        // A refresh that cannot reach the server must not sign the user out.
        auto store = std::make_unique<MemorySessionStore>(storedSession(-10));
        MemorySessionStore *storePointer = store.get();
        BackendClient client(unreachable, "anon.key.x", std::move(store));
        auto changes = client.auth().stateChanges();
        const auto first = takeAuthChanges(changes, 1).first();
        QVERIFY(first.session);
        QCOMPARE(first.session->refreshToken, "stored-refresh");
        QVERIFY(storePointer->contents());

        // Asking for a usable session now fails readably, and still keeps it.
        try {
            awaitTask(client.auth().session());
            // QFAIL records the failure and returns from the test, so the check after the catch is
            // skipped.
            QFAIL("an expired session was handed out");
        } catch (const BackendError &error) {
            QVERIFY2(error.description().startsWith("Could not reach the server"), qPrintable(error.description()));
            // Both seeded tokens begin with "stored-", so this one check proves that neither leaks
            // into the error text.
            QVERIFY(!error.description().contains("stored-"));
        }
        QVERIFY(client.auth().currentSession());
    }

    void signOutForgetsLocallyWhenServerIsUnreachable()
    {
        auto store = std::make_unique<MemorySessionStore>(storedSession(3600));
        MemorySessionStore *storePointer = store.get();
        BackendClient client(unreachable, "anon.key.x", std::move(store));
        auto changes = client.auth().stateChanges();
        QVERIFY(takeAuthChanges(changes, 1).first().session);

        std::optional<BackendError> failure;
        // The coroutine reaches client and failure through the lambda object, a temporary that
        // lives until the end of this statement. That is long enough only because awaitTask
        // finishes the task before it returns.
        awaitTask([&]() -> QCoro::Task<void> {
            try {
                co_await client.auth().signOut();
            } catch (const BackendError &error) {
                failure = error;
            }
        }());
        QVERIFY(failure);
        QVERIFY(!failure->description().contains("stored-"));
        // signOut() has thrown, yet the session is gone from memory and store, and the bearer
        // token is the client's key again.
        QVERIFY(!client.auth().currentSession());
        QCOMPARE(storePointer->contents(), std::nullopt);
        QCOMPARE(awaitTask(client.auth().bearerToken()), "anon.key.x");

        const auto next = takeAuthChanges(changes, 1).first();
        QCOMPARE(next.event, AuthChangeEvent::SignedOut);
        QVERIFY(!next.session);

        // Nothing left to sign out of: no request, no error, no second event.
        awaitTask(client.auth().signOut());
    }

    void busyReaderMissesNothing()
    {
        BackendClient client(unreachable, "anon.key.x", std::make_unique<MemorySessionStore>(storedSession(3600)));
        auto changes = client.auth().stateChanges();
        QList<AuthChangeEvent> signalled;
        // The signal reports only changes made after connecting. The stream also delivers the
        // initial state, which is why the two lists compared below differ by InitialSession.
        connect(&client.auth(), &Auth::stateChanged, this,
                [&](const AuthStateChange &change) { signalled.append(change.event); });

        // Two events happen before the reader looks at the first one.
        try {
            // The error is expected with this address and does not matter here; only the events it
            // leaves behind do.
            awaitTask(client.auth().signOut());
        } catch (const BackendError &) {
        }
        // Both events were waiting in the stream, oldest first; a stream holding just the latest
        // state would have lost InitialSession.
        const auto events = takeAuthChanges(changes, 2);
        QCOMPARE(events.at(0).event, AuthChangeEvent::InitialSession);
        QCOMPARE(events.at(1).event, AuthChangeEvent::SignedOut);
        QCOMPARE(signalled, QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
    }
};

// Runs the tests under a QCoreApplication, which supplies an event loop without needing a display.
QTEST_GUILESS_MAIN(AuthTest)
#include "tst_auth.moc"
