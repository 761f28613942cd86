// The local backend's test helpers: fault injection, the request log and reset;
// and the time limit of a REST request, which their waits count toward.

#include "support/BackendTest.h"
#include "support/DevBackend.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <future>

using DevBackend::request;

class TestDevBackendTestMode : public BackendTest
{
    Q_OBJECT

private slots:

    void faultsFailTheNextMatchingRequests();
    void successFaultsTouchNoRow();
    void faultsCanDelay();
    void aRequestWaitingPastItsRolesLimitIsRefused_data();
    void aRequestWaitingPastItsRolesLimitIsRefused();
    void theDatabaseEndsAStatementWhenTheRequestsTimeIsUp();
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

// A REST request's time counts from when its head reached the gateway, with
// its role's statement time limit (anon 3 s, signed in 8 s, the service key
// the authenticator's 8 s). A request that waited past it, in a fault's delay
// or held by a test, is refused as the database refuses a statement out of
// time, and what it would have written is not written. The gateway refuses it
// itself, before the database could end it: a read that the database answers
// at once, however little time it is left (anon sees no tag; no tag has the
// id 0), is refused all the same.
void TestDevBackendTestMode::aRequestWaitingPastItsRolesLimitIsRefused_data()
{
    QTest::addColumn<QString>("caller");  // anon, admin or service
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("held");       // held and let go after waitMs, else delayed by it
    QTest::addColumn<bool>("refused");

    const QString write = QStringLiteral("/rest/v1/posts?id=eq.1");
    const QString noRow = QStringLiteral("/rest/v1/tags?select=id&id=eq.0");
    QTest::newRow("anon read, within 3 s") << "anon" << QByteArray("GET") << "/rest/v1/tags?select=id" << 2000 << false
                                           << false;
    QTest::newRow("anon read, past 3 s") << "anon" << QByteArray("GET") << "/rest/v1/tags?select=id" << 3500 << false
                                         << true;
    QTest::newRow("signed-in write, past 3 s but within 8 s") << "admin" << QByteArray("PATCH") << write << 5000
                                                              << false << false;
    QTest::newRow("signed-in write, past 8 s") << "admin" << QByteArray("PATCH") << write << 8500 << false << true;
    QTest::newRow("signed-in write, held past 8 s") << "admin" << QByteArray("PATCH") << write << 8500 << true << true;
    QTest::newRow("signed-in read of no row, held past 8 s") << "admin" << QByteArray("GET") << noRow << 8500 << true
                                                             << true;
    QTest::newRow("service write, past 8 s") << "service" << QByteArray("PATCH") << write << 8500 << false << true;
}

void TestDevBackendTestMode::aRequestWaitingPastItsRolesLimitIsRefused()
{
    QFETCH(QString, caller);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, waitMs);
    QFETCH(bool, held);
    QFETCH(bool, refused);
    const QString service = DevBackend::serviceKey();
    const QString token = caller == "admin"     ? DevBackend::signIn("admin@example.com")["access_token"].toString()
                          : caller == "service" ? service
                                                : QString();
    const bool write = method == "PATCH";
    const QByteArray body = write ? R"({"title":"Late"})" : QByteArray();
    const QString pattern = path.section('?', 0, 0);
    const auto title = [&service] {
        return request("GET", "/rest/v1/posts?select=title&id=eq.1", service).json()[0]["title"].toString();
    };
    const QString before = title();
    QVERIFY(before != "Late");

    TestHttp::Reply reply;
    if (held) {
        DevBackend::holdRequests(QString::fromLatin1(method), pattern);
        QElapsedTimer sinceSent;
        sinceSent.start();
        std::future<TestHttp::Reply> answer =
            std::async(std::launch::async, [&] { return request(method, path, token, body); });
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        // The time itself is what the test waits for.
        QTest::qWait(int(std::max<qint64>(0, waitMs - sinceSent.elapsed())));
        DevBackend::releaseHeldRequests();
        QVERIFY(answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        reply = answer.get();
    } else {
        DevBackend::injectFault(QString::fromLatin1(method), pattern, 0, 1, waitMs);
        reply = request(method, path, token, body);
    }

    if (refused) {
        QCOMPARE(reply.status, 500);
        QCOMPARE(reply.json()["code"].toString(), QString("57014"));
        QCOMPARE(reply.json()["message"].toString(), QString("canceling statement due to statement timeout"));
    } else {
        QCOMPARE(reply.status, write ? 204 : 200);
    }
    if (write)
        QCOMPARE(title(), refused ? before : QString("Late"));
}

// What a request waited is gone from what its statement may take: the
// database ends a write that runs past the rest of its role's limit, when that
// time is up rather than once the write is through, and none of it is stored.
void TestDevBackendTestMode::theDatabaseEndsAStatementWhenTheRequestsTimeIsUp()
{
    const QString service = DevBackend::serviceKey();
    const QString admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    const auto tags = [](const QString &prefix, int count) {
        QJsonArray rows;
        for (int i = 0; i < count; ++i)
            rows.append(QJsonObject{{"website_id", 1}, {"tag_name", QStringLiteral("%1 %2").arg(prefix).arg(i)}});
        return QJsonDocument(rows).toJson(QJsonDocument::Compact);
    };
    const auto tagCount = [&service] {
        return request("GET", "/rest/v1/tags?select=id&website_id=eq.1", service).json().toArray().size();
    };
    constexpr qint64 limit = 8000;
    constexpr qint64 left = 500;
    // How long the write takes with all its time: it grows until it takes
    // clearly longer than the time left, however fast the machine writes.
    QElapsedTimer timer;
    qint64 takes = 0;
    int count = 2000;
    for (int round = 0; takes <= 2 * left && round < 6; ++round) {
        count *= 2;
        timer.start();
        QCOMPARE(request("POST", "/rest/v1/tags", admin, tags(QStringLiteral("Early %1").arg(round), count)).status,
                 201);
        takes = timer.elapsed();
    }
    QVERIFY2(takes > 2 * left, "the machine wrote too fast for the time left to cut the write short");
    const qsizetype before = tagCount();

    DevBackend::injectFault("POST", "/rest/v1/tags", 0, 1, int(limit - left));
    timer.restart();
    const TestHttp::Reply reply = request("POST", "/rest/v1/tags", admin, tags(QStringLiteral("Late"), count));
    const qint64 answered = timer.elapsed();
    QCOMPARE(reply.status, 500);
    QCOMPARE(reply.json()["code"].toString(), QString("57014"));
    QVERIFY2(answered < limit + (takes - left) / 2,
             qPrintable(QStringLiteral("answered after %1 ms; the write takes %2 ms").arg(answered).arg(takes)));
    QCOMPARE(tagCount(), before);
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
