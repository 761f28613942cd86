/*
 * Checks how a Session is read from the auth service's JSON, written back, and refused when a part
 * is missing. The tests start from a new copy of one complete answer, so removing a key in one
 * leaves the others alone. The second argument of fromJson is the present time in seconds, from
 * which a lifetime is counted.
 */
#include "backend/BackendError.h"
#include "backend/Session.h"

#include <QJsonDocument>
#include <QtTest>

// The auth service's session answer, which is also what the keyring keeps.
class SessionTest : public QObject
{
    Q_OBJECT

    static QJsonObject answer()
    {
        return QJsonDocument::fromJson(
                   "{\"access_token\":\"secret-access\",\"token_type\":\"bearer\",\"expires_in\":3600,"
                   "\"expires_at\":1767229200,\"refresh_token\":\"secret-refresh\","
                   "\"user\":{\"id\":\"0f8e6c1a-7b2d-4e5f-9a8b-1c2d3e4f5a6b\",\"email\":\"admin@example.com\","
                   "\"role\":\"authenticated\"}}")
            .object();
    }

private slots:
    void readsAndWritesTheSameSession()
    {
        // With the time at 0, the lifetime alone would give 3600, so the expected 1767229200 shows
        // that expires_at wins over expires_in.
        const Session session = Session::fromJson(answer(), 0);
        QCOMPARE(session.accessToken, "secret-access");
        QCOMPARE(session.refreshToken, "secret-refresh");
        QCOMPARE(session.expiresAt, 1767229200);
        QCOMPARE(session.user.id, "0f8e6c1a-7b2d-4e5f-9a8b-1c2d3e4f5a6b");
        QCOMPARE(session.user.email, "admin@example.com");

        const Session again = Session::fromJson(session.toJson(), 0);
        QCOMPARE(again.toJson(), session.toJson());
    }

    void expiryFromLifetimeWhenNoMoment()
    {
        QJsonObject json = answer();
        json.remove("expires_at");
        QCOMPARE(Session::fromJson(json, 1000).expiresAt, 4600);
        // The expiry is 1000 + 3600 = 4600. Exactly 3600 seconds remain, so the limit itself
        // counts as within; 60 seconds reach just 1060.
        QVERIFY(Session::fromJson(json, 1000).expiresWithin(3600, 1000));
        QVERIFY(!Session::fromJson(json, 1000).expiresWithin(60, 1000));
    }

    void incompleteAnswersAreRefusedWithoutTheirTokens_data()
    {
        QTest::addColumn<QString>("remove");
        QTest::newRow("access token") << "access_token";
        QTest::newRow("refresh token") << "refresh_token";
        QTest::newRow("user") << "user";
    }
    void incompleteAnswersAreRefusedWithoutTheirTokens()
    {
        QFETCH(QString, remove);
        QJsonObject json = answer();
        json.remove(remove);
        try {
            Session::fromJson(json, 0);
            QFAIL("accepted");
        } catch (const BackendError &error) {
            // Both token values contain "secret", so this one search catches whichever token is
            // still in the answer.
            QVERIFY(!error.description().contains("secret"));
        }
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
