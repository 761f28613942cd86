/*
 * Checks that session bytes written to the keyring come back unchanged, stay apart by entry name
 * and can be removed, and that a BackendClient picks up such a stored session when it starts. The
 * steps are driven to their end by awaitTask, so a save has finished before the load that checks
 * it. The two tests use different entry names, so neither reads what the other wrote.
 */
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/KeychainSessionStore.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

#include "support/AwaitTask.h"

// The keyring store against a real Secret Service (gnome-keyring in a private
// D-Bus session, see run-with-keyring).
class KeychainSessionStoreTest : public QObject
{
    Q_OBJECT

    template<class T>
    static T wait(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so they do not run without a
        // session bus.
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run through run-with-keyring");
    }

    void saveLoadRemove()
    {
        KeychainSessionStore store(QStringLiteral("Larkspindle test"), QStringLiteral("session A"));
        KeychainSessionStore other(QStringLiteral("Larkspindle test"), QStringLiteral("session B"));

        QCOMPARE(wait(store.load()), std::nullopt);

        // The length is given because the data holds a NUL: 20 characters of JSON, a newline, the
        // NUL and 0xff make 23. Measured as a C string it would end after 21 bytes.
        const QByteArray first("{\"access_token\":\"a\"}\n\0\xff", 23);
        awaitTask(store.save(first));
        QCOMPARE(wait(store.load()), std::optional<QByteArray>(first));
        QCOMPARE(wait(other.load()), std::nullopt);

        awaitTask(store.save("second"));
        QCOMPARE(wait(store.load()), std::optional<QByteArray>("second"));

        awaitTask(store.remove());
        QCOMPARE(wait(store.load()), std::nullopt);
        awaitTask(store.remove());   // nothing there: still fine
    }

    void clientRestoresSessionFromKeyring()
    {
        const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
        const QJsonObject stored{
            {"access_token", "stored-access"}, {"refresh_token", "stored-refresh"}, {"token_type", "bearer"},
            {"expires_in", 3600}, {"expires_at", expiresAt},
            {"user", QJsonObject{{"id", "0f8e6c1a-7b2d-4e5f-9a8b-1c2d3e4f5a6b"}, {"email", "admin@example.com"}}}};
        {
            // The writing store is gone before the client exists, so the client has to get the
            // session from the keyring entry.
            KeychainSessionStore store(QStringLiteral("Larkspindle test"), QStringLiteral("client"));
            awaitTask(store.save(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        }

        BackendClient client(QUrl("http://127.0.0.1:9"), "a.b.c",
                             std::make_unique<KeychainSessionStore>(QStringLiteral("Larkspindle test"),
                                                                    QStringLiteral("client")));
        auto changes = client.auth().stateChanges();
        // The closure is a temporary that lives until the end of this statement; awaitTask returns
        // after the coroutine has ended, so the captured reference stays valid throughout.
        const AuthStateChange first = awaitTask([&]() -> QCoro::Task<AuthStateChange> {
            auto it = co_await changes.begin();
            co_return *it;
        }());
        QCOMPARE(first.event, AuthChangeEvent::InitialSession);
        QVERIFY(first.session);
        QCOMPARE(first.session->accessToken, "stored-access");
        QCOMPARE(first.session->user.email, "admin@example.com");
        QCOMPARE(first.session->expiresAt, expiresAt);
    }
};

QTEST_GUILESS_MAIN(KeychainSessionStoreTest)
#include "tst_keychainsessionstore.moc"
