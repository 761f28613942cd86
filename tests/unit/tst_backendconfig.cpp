#include "backend/BackendError.h"
#include "models/BackendConfig.h"

#include <QtTest>

// The configured backend address and key are checked before anything is sent.
class BackendConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void projectURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");   // empty: refused

        QTest::newRow("hosted") << "https://abcdefgh.supabase.co" << "https://abcdefgh.supabase.co";
        QTest::newRow("trailing slash dropped") << "https://abcdefgh.supabase.co/" << "https://abcdefgh.supabase.co";
        QTest::newRow("scheme case") << "HTTPS://Example.COM" << "https://example.com";
        QTest::newRow("https with port") << "https://example.com:8443" << "https://example.com:8443";
        QTest::newRow("loopback http") << "http://127.0.0.1:54321" << "http://127.0.0.1:54321";
        QTest::newRow("loopback range") << "http://127.1.2.3:9" << "http://127.1.2.3:9";
        QTest::newRow("localhost http") << "http://localhost:54321" << "http://localhost:54321";
        QTest::newRow("IPv6 loopback") << "http://[::1]:54321" << "http://[::1]:54321";
        QTest::newRow("plain http elsewhere") << "http://example.com" << QString();
        QTest::newRow("LAN http") << "http://192.168.1.5:54321" << QString();
        QTest::newRow("not a scheme we speak") << "ftp://example.com" << QString();
        QTest::newRow("with a path") << "https://example.com/rest/v1" << QString();
        QTest::newRow("with a query") << "https://example.com?x=1" << QString();
        QTest::newRow("with a fragment") << "https://example.com#x" << QString();
        QTest::newRow("with user info") << "https://user:pw@example.com" << QString();
        QTest::newRow("no host") << "https://" << QString();
        QTest::newRow("relative") << "example.com" << QString();
        QTest::newRow("garbage") << "https://exa mple.com" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void projectURL()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        if (parsed.isEmpty()) {
            try {
                parseBackendProjectURL(text);
                QFAIL("accepted");
            } catch (const BackendError &error) {
                QCOMPARE(error.code(), "configuration");
                QVERIFY2(error.description().contains("backend address"), qPrintable(error.description()));
            }
        } else {
            QCOMPARE(parseBackendProjectURL(text).toString(), parsed);
        }
    }

    void anonKey()
    {
        const QString key = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl-_";
        QCOMPARE(checkedBackendAnonKey(key), key);
        for (const QString &bad : {QString(), QString("not a token"), QString("a.b"), QString("a.b.c.d"),
                                   QString("a.b.c d")}) {
            try {
                checkedBackendAnonKey(bad);
                QFAIL(qPrintable("accepted: " + bad));
            } catch (const BackendError &error) {
                QVERIFY2(error.description().contains("LARKSPINDLE_ANON_KEY"), qPrintable(error.description()));
                // The key itself is a secret of the deployment: never echoed.
                if (!bad.isEmpty())
                    QVERIFY(!error.description().contains(bad));
            }
        }
    }

    void environmentOverridesBuiltIn()
    {
        qputenv("LARKSPINDLE_BACKEND_URL", "https://override.example.com/");
        qputenv("LARKSPINDLE_ANON_KEY", "x.y.z");
        QCOMPARE(backendProjectURL().toString(), "https://override.example.com");
        QCOMPARE(backendAnonKey(), "x.y.z");
    }
};

QTEST_GUILESS_MAIN(BackendConfigTest)
#include "tst_backendconfig.moc"
