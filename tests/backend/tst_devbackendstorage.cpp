// The local backend's media bucket: upload, duplicates, removal, public
// reads, thumbnails, who may write, and object paths that try to escape.

#include "support/DevBackend.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

namespace {

const QString seededPicture = "1/1738404300000-7a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c82.jpg";  // 1200 x 800

QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

TestHttp::Reply upload(const QString &token, const QString &path, const QByteArray &bytes,
                       const QByteArray &contentType = "image/png")
{
    return request("POST", "/storage/v1/object/media/" + path, token, bytes,
                   {{"Content-Type", contentType}, {"cache-control", "max-age=3600"}, {"x-upsert", "false"}});
}

TestHttp::Reply publicGet(const QString &path, const QByteArray &method = "GET")
{
    return TestHttp::send(method, QUrl(DevBackend::url() + "/storage/v1/object/public/media/" + path));
}

TestHttp::Reply remove(const QString &token, const QStringList &paths)
{
    return request("DELETE", "/storage/v1/object/media", token,
                   QJsonDocument(QJsonObject{{"prefixes", QJsonArray::fromStringList(paths)}}).toJson());
}

} // namespace

class TestDevBackendStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void uploadReadAndRemove();
    void duplicateIsRefusedAndKeepsTheFirst();
    void seededFilesAreServed();
    void render_data();
    void render();
    void onlyAdministratorsWrite();
    void escapingPathsAreRefused_data();
    void escapingPathsAreRefused();
    void escapingRawPathsAreRefused_data();
    void escapingRawPathsAreRefused();

private:
    QString m_admin;
    QString m_editor;
};

void TestDevBackendStorage::initTestCase()
{
    DevBackend::reset();
    m_admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    m_editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    QVERIFY(!m_admin.isEmpty() && !m_editor.isEmpty());
}

void TestDevBackendStorage::uploadReadAndRemove()
{
    const QString path = "1/1765600000000-0b5f2c1e-8a8d-4f7e-9c61-2f3e4d5c6b7a.png";
    const QByteArray bytes = png({64, 48}, Qt::red);
    TestHttp::Reply reply = upload(m_admin, path, bytes);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()["Key"].toString(), "media/" + path);

    reply = publicGet(path);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, bytes);
    QCOMPARE(reply.header("Content-Type"), QByteArray("image/png"));

    reply = publicGet(path, "HEAD");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Length").toLongLong(), bytes.size());
    QVERIFY(reply.body.isEmpty());

    reply = remove(m_admin, {path, "1/never-uploaded.png"});
    QCOMPARE(reply.status, 200);
    const QJsonArray removed = reply.json().toArray();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0]["name"].toString(), path);
    QCOMPARE(removed[0]["bucket_id"].toString(), QString("media"));

    reply = publicGet(path);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.json()["error"].toString(), QString("not_found"));
    QCOMPARE(remove(m_admin, {path}).json().toArray().size(), 0);
}

void TestDevBackendStorage::duplicateIsRefusedAndKeepsTheFirst()
{
    const QString path = "2/1765600000001-1c6a3d2f-9b9e-4a8f-8d72-3a4b5c6d7e8f.png";
    const QByteArray first = png({10, 10}, Qt::blue);
    QCOMPARE(upload(m_admin, path, first).status, 200);
    const TestHttp::Reply again = upload(m_admin, path, png({20, 20}, Qt::green));
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json()["error"].toString(), QString("Duplicate"));
    QCOMPARE(again.json()["statusCode"].toString(), QString("409"));
    QCOMPARE(publicGet(path).body, first);
}

void TestDevBackendStorage::seededFilesAreServed()
{
    const TestHttp::Reply reply = publicGet(seededPicture);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("image/jpeg"));
    QCOMPARE(QImage::fromData(reply.body).size(), QSize(1200, 800));
}

void TestDevBackendStorage::render_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QSize>("size");
    QTest::newRow("cover crops to the box") << "width=240&height=240&resize=cover&quality=80" << QSize(240, 240);
    QTest::newRow("contain fits inside") << "width=240&height=240&resize=contain" << QSize(240, 160);
    QTest::newRow("fill stretches") << "width=100&height=300&resize=fill" << QSize(100, 300);
    QTest::newRow("width alone keeps the ratio") << "width=300" << QSize(300, 200);
}

void TestDevBackendStorage::render()
{
    QFETCH(QString, query);
    QFETCH(QSize, size);
    const TestHttp::Reply reply =
        TestHttp::send("GET", QUrl(DevBackend::url() + "/storage/v1/render/image/public/media/" + seededPicture + '?' + query));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("image/jpeg"));
    const QImage image = QImage::fromData(reply.body);
    QCOMPARE(image.size(), size);
    if (QTest::currentDataTag() == QLatin1String("cover crops to the box")) {
        // The seeded pictures have a white square in the middle: a centred crop keeps it.
        const QColor centre = image.pixelColor(120, 120);
        QVERIFY2(centre.lightness() > 230, qPrintable(centre.name()));
    }
}

void TestDevBackendStorage::onlyAdministratorsWrite()
{
    const QString path = "1/1765600000002-2d7b4e3a-0c0f-4b9a-9e83-4b5c6d7e8f90.png";
    // The editor administers website 3 only; the anon key is nobody.
    for (const QString &token : {m_editor, QString()}) {
        const TestHttp::Reply reply = upload(token, path, png({4, 4}, Qt::black));
        QCOMPARE(reply.status, 403);
        QCOMPARE(publicGet(path).status, 404);
    }
    QCOMPARE(upload(m_editor, "3/1765600000003-3e8c5f4b-1d1a-4cab-8f94-5c6d7e8f9012.png", png({4, 4}, Qt::black)).status,
             200);

    // Removing someone else's file removes nothing.
    const TestHttp::Reply reply = remove(m_editor, {seededPicture});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 0);
    QCOMPARE(publicGet(seededPicture).status, 200);
}

void TestDevBackendStorage::escapingPathsAreRefused_data()
{
    QTest::addColumn<QString>("path");  // percent-encoded as it goes on the wire
    QTest::newRow("encoded slashes and dots") << "1/..%2F..%2F..%2Fpgdata%2FPG_VERSION";
    QTest::newRow("backslashes") << "1/..%5C..%5Cx.png";
    QTest::newRow("NUL byte") << "1/x.png%00.jpg";
    QTest::newRow("empty segment") << "1//x.png";
}

void TestDevBackendStorage::escapingPathsAreRefused()
{
    QFETCH(QString, path);
    const QByteArray bytes = png({4, 4}, Qt::white);
    TestHttp::Reply reply = request("POST", "/storage/v1/object/media/" + path, m_admin, bytes,
                                    {{"Content-Type", "image/png"}});
    QCOMPARE(reply.status, 400);
    reply = TestHttp::send("GET", QUrl(DevBackend::url() + "/storage/v1/object/public/media/" + path, QUrl::StrictMode));
    QCOMPARE(reply.status, 400);
    reply = remove(m_admin, {QUrl::fromPercentEncoding(path.toUtf8())});
    QCOMPARE(reply.status, 400);
    QCOMPARE(publicGet(seededPicture).status, 200);
}

void TestDevBackendStorage::escapingRawPathsAreRefused_data()
{
    // A URL class would resolve these before sending; the server must refuse them as they come.
    QTest::addColumn<QByteArray>("requestLine");
    QTest::newRow("plain dot segments") << QByteArray("GET /storage/v1/object/public/media/../../seed.log");
    QTest::newRow("encoded dot segments") << QByteArray("GET /storage/v1/object/public/media/%2e%2e/%2E%2E/seed.log");
    QTest::newRow("dots after the website") << QByteArray("GET /storage/v1/object/public/media/1/../../storage.txt");
    QTest::newRow("render with dot segments")
        << QByteArray("GET /storage/v1/render/image/public/media/../media/" + seededPicture.toUtf8());
    QTest::newRow("upload with dot segments") << QByteArray("POST /storage/v1/object/media/1/../../../escaped.png");
    QTest::newRow("upload with encoded dot segments") << QByteArray("POST /storage/v1/object/media/1/%2e%2e/%2e%2e/escaped.png");
}

void TestDevBackendStorage::escapingRawPathsAreRefused()
{
    QFETCH(QByteArray, requestLine);
    const QByteArray body = "not really a picture";
    const int status = TestHttp::sendRaw(
        QUrl(DevBackend::url()),
        requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\napikey: " + DevBackend::anonKey().toUtf8()
            + "\r\nAuthorization: Bearer " + m_admin.toUtf8() + "\r\nContent-Type: image/png\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QCOMPARE(status, 400);
    QCOMPARE(publicGet("escaped.png").status, 404);
}

QTEST_GUILESS_MAIN(TestDevBackendStorage)
#include "tst_devbackendstorage.moc"
