// The local backend's test helpers: fault injection, the request log and reset.

#include "support/BackendTest.h"
#include "support/DevBackend.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

class TestDevBackendTestMode : public BackendTest
{
    Q_OBJECT

private slots:

    void faultsFailTheNextMatchingRequests();
    void successFaultsTouchNoRow();
    void faultsCanDelay();
    void requestLogRecordsEveryRequest();
    void resetRestoresTheSeed();
    void testEndpointsNeedTheServiceKey();
};

void TestDevBackendTestMode::faultsFailTheNextMatchingRequests()
{
    DevBackend::injectFault("GET", "/rest/v1/posts*", 503, 2);
    const QString service = DevBackend::serviceKey();
    QCOMPARE(request("GET", "/rest/v1/tags?select=id", service).status, 200);  // another path
    QCOMPARE(request("POST", "/rest/v1/posts", service, "[]").status, 201);   // another method
    TestHttp::Reply reply = request("GET", "/rest/v1/posts?select=id", service);
    QCOMPARE(reply.status, 503);
    QCOMPARE(reply.json()["message"].toString(), QString("Injected fault"));
    QCOMPARE(request("GET", "/rest/v1/posts?select=id", service).status, 503);
    QCOMPARE(request("GET", "/rest/v1/posts?select=id", service).status, 200);

    // Each interface answers in its own error shape.
    DevBackend::injectFault("*", "/auth/v1/otp", 500);
    reply = request("POST", "/auth/v1/otp", {}, R"({"email":"admin@example.com","create_user":false})");
    QCOMPARE(reply.status, 500);
    QVERIFY(reply.json().toObject().contains("error_code"));
    QVERIFY(DevBackend::latestCode("admin@example.com").isEmpty());
}

void TestDevBackendTestMode::successFaultsTouchNoRow()
{
    const QString service = DevBackend::serviceKey();
    DevBackend::injectFault("DELETE", "/rest/v1/tags", 200);
    TestHttp::Reply reply = request("DELETE", "/rest/v1/tags?id=eq.3", service, {}, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray(), QJsonArray());
    DevBackend::injectFault("DELETE", "/rest/v1/tags", 204);
    QCOMPARE(request("DELETE", "/rest/v1/tags?id=eq.3", service).status, 204);
    QCOMPARE(request("GET", "/rest/v1/tags?select=id&id=eq.3", service).json().toArray().size(), 1);
}

void TestDevBackendTestMode::faultsCanDelay()
{
    DevBackend::injectFault("GET", "/rest/v1/tags", 0, 1, 400);
    QElapsedTimer timer;
    timer.start();
    const TestHttp::Reply reply = request("GET", "/rest/v1/tags?select=id", DevBackend::serviceKey());
    QCOMPARE(reply.status, 200);
    QVERIFY(timer.elapsed() >= 400);
    QVERIFY(!reply.json().toArray().isEmpty());
}

void TestDevBackendTestMode::requestLogRecordsEveryRequest()
{
    DevBackend::clearRequestLog();
    request("GET", "/rest/v1/posts?select=id&website_id=eq.1", DevBackend::serviceKey());
    request("PATCH", "/rest/v1/posts?id=eq.1", DevBackend::serviceKey(), R"({"title":"Logged"})");
    request("GET", "/rest/v1/nothing", DevBackend::serviceKey());
    const QJsonArray log = DevBackend::requestLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0]["method"].toString(), QString("GET"));
    QCOMPARE(log[0]["path"].toString(), QString("/rest/v1/posts"));
    QCOMPARE(log[0]["query"].toString(), QString("select=id&website_id=eq.1"));
    QCOMPARE(log[0]["status"].toInt(), 200);
    QCOMPARE(log[1]["body"].toString(), QString(R"({"title":"Logged"})"));
    QCOMPARE(log[1]["status"].toInt(), 204);
    QCOMPARE(log[2]["status"].toInt(), 404);
    // Keys and tokens are never logged.
    for (const QJsonValue &entry : log)
        QVERIFY(!QJsonDocument(entry.toObject()).toJson().contains(DevBackend::serviceKey().toUtf8()));
    DevBackend::clearRequestLog();
    QCOMPARE(DevBackend::requestLog().size(), 0);
}

void TestDevBackendTestMode::resetRestoresTheSeed()
{
    const QString service = DevBackend::serviceKey();
    request("DELETE", "/rest/v1/posts?website_id=eq.1", service);
    request("POST", "/auth/v1/otp", {}, R"({"email":"admin@example.com","create_user":false})");
    DevBackend::injectFault("GET", "*", 500, 100);
    request("DELETE", "/storage/v1/object/media", service,
            R"({"prefixes":["1/1738404300000-7a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c82.jpg"]})");

    DevBackend::reset();
    const TestHttp::Reply posts = request("GET", "/rest/v1/posts?select=id&order=id", service);
    QCOMPARE(posts.status, 200);  // faults cleared
    QCOMPARE(posts.json().toArray().size(), 5);
    QVERIFY(DevBackend::latestCode("admin@example.com").isEmpty());
    // The resend limit is lifted and the removed file drawn again.
    QCOMPARE(request("POST", "/auth/v1/otp", {}, R"({"email":"admin@example.com","create_user":false})").status, 200);
    QCOMPARE(TestHttp::send("HEAD", QUrl(DevBackend::url() + "/storage/v1/object/public/media/"
                                                             "1/1738404300000-7a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c82.jpg"))
                 .status,
             200);
}

void TestDevBackendTestMode::testEndpointsNeedTheServiceKey()
{
    const QUrl reset(DevBackend::url() + "/__test/reset");
    QCOMPARE(TestHttp::send("POST", reset, {{"apikey", DevBackend::anonKey().toUtf8()}}, "{}").status, 401);
    QCOMPARE(TestHttp::send("GET", QUrl(DevBackend::url() + "/__test/mailbox")).status, 401);
}

QTEST_GUILESS_MAIN(TestDevBackendTestMode)
#include "tst_devbackendtestmode.moc"
