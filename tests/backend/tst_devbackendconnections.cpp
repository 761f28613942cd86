// The local backend's connection handling: slow senders and idle kept-alive
// connections do not stall other clients, oversized requests are refused
// before their bodies are read, and answers on kept-alive connections stay
// in order.

#include "support/DevBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>
#include <memory>
#include <vector>

using DevBackend::request;

namespace {

// An answer that never became complete shows in these fields: status stays 0 if no full head
// arrived, while a head whose body did not finish leaves status and head set and body empty.
struct Answer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Returns null when the connection is not up within 10 seconds, so callers check the pointer
// before using it.
std::unique_ptr<QTcpSocket> connectToBackend()
{
    const QUrl url(DevBackend::url());
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(url.host(), quint16(url.port()));
    if (!socket->waitForConnected(10000))
        return nullptr;
    return socket;
}

// Reads one answer (head and Content-Length body) from `buffer` and the socket.
Answer readAnswer(QTcpSocket &socket, QByteArray &buffer, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    Answer answer;
    // -1 means the head's closing blank line has not been seen yet. The head is parsed once, when
    // that changes.
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (timer.elapsed() < timeoutMs) {
        if (headEnd < 0 && (headEnd = buffer.indexOf("\r\n\r\n")) >= 0) {
            answer.head = buffer.left(headEnd);
            // In "HTTP/1.1 413 ..." the version takes characters 0 to 7 and a space is at 8, so
            // the three digits start at 9.
            answer.status = answer.head.mid(9, 3).toInt();
            // A head without Content-Length counts as having an empty body. The header name with
            // its colon is 15 characters long, hence mid(15) below.
            length = 0;
            for (const QByteArray &line : answer.head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank-line separator: a head of 100 bytes announcing 20 body bytes is
        // complete at 124 bytes.
        if (headEnd >= 0 && buffer.size() >= headEnd + 4 + length) {
            answer.body = buffer.mid(headEnd + 4, length);
            // Only this answer is removed. Bytes of a following pipelined answer stay in the
            // caller's buffer for the next call.
            buffer.remove(0, headEnd + 4 + length);
            return answer;
        }
        // A closed connection ends the wait only once nothing is left unread, because an answer
        // sent just before the close still counts.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // Waiting in 100 ms slices lets the loop recheck the total timeout. The second test picks
        // up data that is already there when the wait itself reports nothing new.
        if (socket.waitForReadyRead(100) || socket.bytesAvailable())
            buffer += socket.readAll();
    }
    return answer;
}

// Uses a fresh connection for one request and drops the buffer afterwards. A failed connection
// gives the same status 0 as a missing answer.
Answer exchange(const QByteArray &raw)
{
    auto socket = connectToBackend();
    if (!socket)
        return {};
    socket->write(raw);
    socket->flush();
    QByteArray buffer;
    return readAnswer(*socket, buffer);
}

// `extra` must consist of whole header lines, each ending in CRLF, because the CRLF added after it
// is the blank line that ends the head.
QByteArray get(const QByteArray &target, const QByteArray &extra = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + DevBackend::serviceKey().toUtf8() + "\r\n"
           + extra + "\r\n";
}

} // namespace

class TestDevBackendConnections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedBeforeTheBodyWithAJsonError_data();
    void refusedBeforeTheBodyWithAJsonError();
    void keptAliveConnectionAnswersInOrder();
    void idleConnectionsDoNotHoldWorkers();
    void slowHeadsDoNotStallOthersAndAreCutOff();
};

void TestDevBackendConnections::initTestCase()
{
    // One reset is enough here: the tests only read, or send writes that must be refused.
    DevBackend::reset();
}

void TestDevBackendConnections::refusedBeforeTheBodyWithAJsonError_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");
    // The JSON field that must be present in the error, since the storage row expects "statusCode"
    // where the REST rows expect "message".
    QTest::addColumn<QByteArray>("messageKey");

    const QByteArray key = "apikey: " + DevBackend::serviceKey().toUtf8() + "\r\n";
    // Announced, never sent: the answer must not wait for it.
    QTest::newRow("huge update body") << QByteArray("PATCH /rest/v1/posts?id=eq.1 HTTP/1.1\r\nHost: x\r\n" + key
                                                    + "Content-Type: application/json\r\nContent-Length: 52428800\r\n\r\n")
                                      << 413 << QByteArray("message");
    // 60000000 bytes are announced and none follow, so an answer can only come from looking at the
    // head.
    QTest::newRow("upload over the object limit")
        << QByteArray("POST /storage/v1/object/media/1/a.png HTTP/1.1\r\nHost: x\r\n" + key
                      + "Content-Type: image/png\r\nContent-Length: 60000000\r\n\r\n")
        << 413 << QByteArray("statusCode");
    // The prefix is 24 characters, which makes a request target of 20024.
    QTest::newRow("address too long") << get("/rest/v1/posts?title=eq." + QByteArray(20000, 'a')) << 414
                                      << QByteArray("message");
    // This body is sent whole, a 5-byte chunk and the closing empty one, yet it is refused with
    // 411 because no Content-Length is given.
    QTest::newRow("chunked body") << QByteArray("POST /rest/v1/tags HTTP/1.1\r\nHost: x\r\n" + key
                                                + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                  << 411 << QByteArray("message");
    // The target is short here, so the 70000-byte header line alone has to cause the refusal.
    QTest::newRow("header too large") << get("/rest/v1/posts", "X-Filler: " + QByteArray(70000, 'b') + "\r\n") << 431
                                      << QByteArray("message");
    // The body "{}" fits the first length. The request must still be refused rather than one of
    // the two lengths being chosen.
    QTest::newRow("conflicting lengths") << QByteArray("POST /rest/v1/tags HTTP/1.1\r\nHost: x\r\n" + key
                                                       + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
                                         << 400 << QByteArray("message");
}

void TestDevBackendConnections::refusedBeforeTheBodyWithAJsonError()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(QByteArray, messageKey);
    // A snapshot of all posts, sorted by id so that the two texts can be compared byte for byte
    // after the refusal.
    const QByteArray before =
        request("GET", "/rest/v1/posts?select=*&order=id", DevBackend::serviceKey()).body;
    // If the backend waited for the announced body, readAnswer would give up after 20 seconds with
    // status 0 and the next check would fail.
    const Answer answer = exchange(raw);
    QCOMPARE(answer.status, status);
    QVERIFY2(answer.head.toLower().contains("content-type: application/json"), answer.head.constData());
    const QJsonObject error = QJsonDocument::fromJson(answer.body).object();
    QVERIFY2(error.contains(QString::fromLatin1(messageKey)), answer.body.constData());
    QCOMPARE(request("GET", "/rest/v1/posts?select=*&order=id", DevBackend::serviceKey()).body, before);
}

void TestDevBackendConnections::keptAliveConnectionAnswersInOrder()
{
    auto socket = connectToBackend();
    QVERIFY(socket);
    // One buffer serves the whole connection, because reading one answer may already bring in part
    // of the next.
    QByteArray buffer;
    // One after the other, then three at once (pipelined).
    for (int i = 1; i <= 2; ++i) {
        socket->write(get(QByteArray("/rest/v1/posts?select=id&id=eq.") + QByteArray::number(i)));
        const Answer answer = readAnswer(*socket, buffer);
        QCOMPARE(answer.status, 200);
        QCOMPARE(QJsonDocument::fromJson(answer.body)[0]["id"].toInteger(), i);
    }
    // The unknown table in the middle shows that an error neither closes the connection nor shifts
    // the answers behind it. Ids 3 and 4 tell the outer two apart.
    socket->write(get("/rest/v1/posts?select=id&id=eq.3") + get("/rest/v1/nothing?select=id")
                  + get("/rest/v1/posts?select=id&id=eq.4"));
    Answer answer = readAnswer(*socket, buffer);
    QCOMPARE(answer.status, 200);
    QCOMPARE(QJsonDocument::fromJson(answer.body)[0]["id"].toInteger(), 3);
    QCOMPARE(readAnswer(*socket, buffer).status, 404);
    answer = readAnswer(*socket, buffer);
    QCOMPARE(answer.status, 200);
    QCOMPARE(QJsonDocument::fromJson(answer.body)[0]["id"].toInteger(), 4);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void TestDevBackendConnections::idleConnectionsDoNotHoldWorkers()
{
    // Many more kept-alive connections than workers, each after one request.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 64; ++i) {
        auto socket = connectToBackend();
        QVERIFY(socket);
        socket->write(get("/rest/v1/tags?select=id&id=eq.1"));
        QByteArray buffer;
        QCOMPARE(readAnswer(*socket, buffer).status, 200);
        // Keeping the socket in the vector keeps the connection open, as destroying it would close
        // it.
        idle.push_back(std::move(socket));
    }
    // Plus connections that never sent anything.
    for (int i = 0; i < 64; ++i) {
        auto socket = connectToBackend();
        QVERIFY(socket);
        idle.push_back(std::move(socket));
    }
    for (int i = 0; i < 20; ++i)
        QCOMPARE(request("GET", "/rest/v1/posts?select=id&id=eq.1", DevBackend::serviceKey()).status, 200);
    // The kept-alive connections are still usable.
    QByteArray buffer;
    idle.front()->write(get("/rest/v1/tags?select=id&id=eq.2"));
    QCOMPARE(readAnswer(*idle.front(), buffer).status, 200);
}

void TestDevBackendConnections::slowHeadsDoNotStallOthersAndAreCutOff()
{
    // More slow senders than workers: each sends the start of a head and then stalls.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 24; ++i) {
        auto socket = connectToBackend();
        QVERIFY(socket);
        // The text ends after a header line without the blank line, so the head stays incomplete.
        socket->write("GET /rest/v1/posts?select=id HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
        // No event loop runs here and most of these sockets are never waited on again, so the
        // bytes must be pushed out now.
        socket->flush();
        slow.push_back(std::move(socket));
    }
    for (int i = 0; i < 20; ++i)
        QCOMPARE(request("GET", "/rest/v1/posts?select=id&id=eq.1", DevBackend::serviceKey()).status, 200);
    // Trickling more header lines does not extend the deadline of the head.
    QElapsedTimer timer;
    timer.start();
    // Declared outside the loop so that part of an answer read in one round is kept for the next.
    QByteArray buffer;
    Answer answer;
    // Each round adds one header line and listens for up to a second, so a deadline renewed by new
    // data would never expire and the loop would end with status 0.
    while (timer.elapsed() < 20000 && answer.status == 0) {
        slow.front()->write("X-More: 1\r\n");
        answer = readAnswer(*slow.front(), buffer, 1000);
    }
    QCOMPARE(answer.status, 408);
    QVERIFY(QJsonDocument::fromJson(answer.body).object().contains("message"));
}

// The guiless main runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDevBackendConnections)
#include "tst_devbackendconnections.moc"
