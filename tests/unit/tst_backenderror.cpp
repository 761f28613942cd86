#include "backend/BackendError.h"

#include <QtTest>

// Error answers of the three services become one readable BackendError.
class BackendErrorTest : public QObject
{
    Q_OBJECT

private slots:
    void fromResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("code");

        QTest::newRow("REST unique violation")
            << 409
            << QByteArray("{\"code\":\"23505\",\"details\":\"Key (name)=(News) already exists.\",\"hint\":null,"
                          "\"message\":\"duplicate key value violates unique constraint \\\"tags_name_key\\\"\"}")
            << QByteArray("Conflict") << "duplicate key value violates unique constraint \"tags_name_key\""
            << "23505";
        QTest::newRow("REST permission")
            << 403 << QByteArray("{\"code\":\"42501\",\"details\":null,\"hint\":null,\"message\":\"permission denied for table posts\"}")
            << QByteArray("Forbidden") << "permission denied for table posts" << "42501";
        QTest::newRow("REST expired token")
            << 401 << QByteArray("{\"code\":\"PGRST301\",\"details\":null,\"hint\":null,\"message\":\"JWT expired\"}")
            << QByteArray() << "JWT expired" << "PGRST301";
        QTest::newRow("auth wrong code")
            << 403 << QByteArray("{\"code\":403,\"error_code\":\"otp_expired\",\"msg\":\"Token has expired or is invalid\"}")
            << QByteArray() << "Token has expired or is invalid" << "otp_expired";
        QTest::newRow("auth rate limit")
            << 429
            << QByteArray("{\"code\":429,\"error_code\":\"over_email_send_rate_limit\",\"msg\":\"For security purposes, you can only request this after 60 seconds.\"}")
            << QByteArray() << "For security purposes, you can only request this after 60 seconds."
            << "over_email_send_rate_limit";
        QTest::newRow("auth older form")
            << 400 << QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"Invalid Refresh Token: Already Used\"}")
            << QByteArray() << "Invalid Refresh Token: Already Used" << "invalid_grant";
        QTest::newRow("auth numeric code only")
            << 422 << QByteArray("{\"code\":422,\"msg\":\"Signups not allowed for otp\"}") << QByteArray()
            << "Signups not allowed for otp" << QString();
        QTest::newRow("storage duplicate")
            << 400 << QByteArray("{\"statusCode\":\"409\",\"error\":\"Duplicate\",\"message\":\"The resource already exists\"}")
            << QByteArray() << "The resource already exists" << "Duplicate";
        QTest::newRow("HTML from a proxy")
            << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << QByteArray("Bad Gateway")
            << "The server answered with status 502 (Bad Gateway)." << QString();
        QTest::newRow("empty body, no reason")
            << 406 << QByteArray() << QByteArray() << "The server answered with status 406." << QString();
        QTest::newRow("blank message falls through")
            << 500 << QByteArray("{\"message\":\"  \",\"msg\":\"Database error\"}") << QByteArray() << "Database error"
            << QString();
    }
    void fromResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reason);
        QFETCH(QString, description);
        QFETCH(QString, code);

        const BackendError error = BackendError::fromResponse(status, body, reason);
        QCOMPARE(error.description(), description);
        QCOMPARE(error.httpStatus(), status);
        QCOMPARE(error.code(), code);
        QCOMPARE(QString::fromUtf8(error.what()), description);
    }
};

QTEST_GUILESS_MAIN(BackendErrorTest)
#include "tst_backenderror.moc"
