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
    void onlyImageTypesAreStoredAndNothingRuns_data();
    void onlyImageTypesAreStoredAndNothingRuns();
    void websiteSegmentIsCanonical_data();
    void websiteSegmentIsCanonical();
    void multipartUploadStoresTheFilePart();
    void unsupportedRoutesSaySo_data();
    void unsupportedRoutesSaySo();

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

void TestDevBackendStorage::onlyImageTypesAreStoredAndNothingRuns_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("servedType");  // when stored

    // The types the app uploads.
    QTest::newRow("png") << "png" << QByteArray("image/png") << 200 << QByteArray("image/png");
    QTest::newRow("jpeg with a parameter") << "jpg" << QByteArray("image/jpeg; charset=binary") << 200 << QByteArray("image/jpeg");
    QTest::newRow("svg") << "svg" << QByteArray("image/svg+xml") << 200 << QByteArray("image/svg+xml");
    QTest::newRow("heif") << "heif" << QByteArray("image/heic") << 200 << QByteArray("image/heic");
    QTest::newRow("webp") << "webp" << QByteArray("image/webp") << 200 << QByteArray("image/webp");
    QTest::newRow("tiff") << "tif" << QByteArray("image/tiff") << 200 << QByteArray("image/tiff");
    QTest::newRow("gif") << "gif" << QByteArray("image/gif") << 200 << QByteArray("image/gif");
    QTest::newRow("bmp") << "bmp" << QByteArray("image/bmp") << 200 << QByteArray("image/bmp");
    // An image type under a name that is no image is stored but served as a download.
    QTest::newRow("html name, image type") << "html" << QByteArray("image/png") << 200 << QByteArray("application/octet-stream");
    // Active content is refused.
    QTest::newRow("html") << "html" << QByteArray("text/html") << 415 << QByteArray();
    QTest::newRow("xhtml") << "xhtml" << QByteArray("application/xhtml+xml") << 415 << QByteArray();
    QTest::newRow("javascript") << "js" << QByteArray("application/javascript") << 415 << QByteArray();
    QTest::newRow("svg name, html type") << "svg" << QByteArray("text/html") << 415 << QByteArray();
    QTest::newRow("json") << "png" << QByteArray("application/json") << 415 << QByteArray();
}

void TestDevBackendStorage::onlyImageTypesAreStoredAndNothingRuns()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QByteArray, servedType);
    static int n = 0;
    const QString path = QStringLiteral("1/17656000100%1-5a0b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d.%2").arg(++n, 2, 10, QLatin1Char('0')).arg(extension);
    const QByteArray bytes = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";
    TestHttp::Reply reply = upload(m_admin, path, bytes, contentType);
    QCOMPARE(reply.status, status);
    reply = publicGet(path);
    if (status != 200) {
        QVERIFY(!reply.json()["message"].toString().isEmpty() || reply.status == 404);
        QCOMPARE(reply.status, 404);
        return;
    }
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), servedType);
    QCOMPARE(reply.header("X-Content-Type-Options"), QByteArray("nosniff"));
    QVERIFY(reply.header("Content-Security-Policy").contains("sandbox"));
    QVERIFY(reply.header("Content-Security-Policy").contains("default-src 'none'"));
}

void TestDevBackendStorage::websiteSegmentIsCanonical_data()
{
    QTest::addColumn<QString>("website");  // percent-encoded
    QTest::newRow("leading zero") << "03";
    QTest::newRow("plus sign") << "%2B3";
    QTest::newRow("leading space") << "%203";
    QTest::newRow("trailing space") << "3%20";
    QTest::newRow("decimal point") << "3.0";
    QTest::newRow("zero") << "0";
    QTest::newRow("no number") << "three";
}

void TestDevBackendStorage::websiteSegmentIsCanonical()
{
    QFETCH(QString, website);
    const QString name = "1765600000999-6b1c2d3e-4f5a-4b6c-9d7e-8f9a0b1c2d3e.png";
    for (const QString &token : {m_editor, DevBackend::serviceKey()}) {
        const TestHttp::Reply reply = upload(token, website + '/' + name, png({4, 4}, Qt::red));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json()["error"].toString(), QString("InvalidKey"));
    }
    QCOMPARE(publicGet(website + '/' + name).status, 404);
    QCOMPARE(publicGet("3/" + name).status, 404);
    // Neither may a file go straight into the bucket's top.
    QCOMPARE(upload(DevBackend::serviceKey(), name, png({4, 4}, Qt::red)).status, 400);
}

void TestDevBackendStorage::multipartUploadStoresTheFilePart()
{
    auto form = [](const QByteArray &fileType, const QByteArray &bytes, bool withFile) {
        QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n";
        if (withFile)
            body += "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: " + fileType
                    + "\r\n\r\n" + bytes + "\r\n";
        return body + "--XyZ--\r\n";
    };
    const QByteArray picture = png({12, 8}, Qt::magenta);
    const QString path = "1/1765600000500-7c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f.png";
    TestHttp::Reply reply = upload(m_admin, path, form("image/png", picture, true), "multipart/form-data; boundary=XyZ");
    QCOMPARE(reply.status, 200);
    reply = publicGet(path);
    QCOMPARE(reply.body, picture);
    QCOMPARE(reply.header("Content-Type"), QByteArray("image/png"));

    const QString other = "1/1765600000501-8d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f6a.png";
    reply = upload(m_admin, other, form("text/html", "<script>alert(1)</script>", true), "multipart/form-data; boundary=XyZ");
    QCOMPARE(reply.status, 415);
    reply = upload(m_admin, other, form("image/png", picture, false), "multipart/form-data; boundary=XyZ");
    QCOMPARE(reply.status, 400);
    QCOMPARE(publicGet(other).status, 404);
}

void TestDevBackendStorage::unsupportedRoutesSaySo_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("list") << QByteArray("POST") << "object/list/media";
    QTest::newRow("signed URL") << QByteArray("POST") << "object/sign/media/" + seededPicture;
    QTest::newRow("signed download") << QByteArray("GET") << "object/sign/media/" + seededPicture;
    QTest::newRow("authenticated download") << QByteArray("GET") << "object/authenticated/media/" + seededPicture;
    QTest::newRow("move") << QByteArray("POST") << "object/move";
    QTest::newRow("buckets") << QByteArray("GET") << "bucket";
}

void TestDevBackendStorage::unsupportedRoutesSaySo()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    const TestHttp::Reply reply = request(method, "/storage/v1/" + path, m_admin, method == "POST" ? "{}" : QByteArray());
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json()["error"].toString(), QString("not_supported"));
    QVERIFY2(reply.json()["message"].toString().contains("not support"), reply.body.constData());
    QCOMPARE(publicGet(seededPicture).status, 200);
}

QTEST_GUILESS_MAIN(TestDevBackendStorage)
#include "tst_devbackendstorage.moc"
