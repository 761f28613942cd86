/*
 * Checks the upload and remove requests that the client's storage builds, by looking at their URL,
 * method, headers and body; none is sent here. An upload carries its path in the URL, where it
 * must be escaped, while a removal carries its paths in a JSON body, where they stay as written.
 * Both refuse malformed paths by throwing BackendError.
 */
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/MemorySessionStore.h"
#include "backend/Storage.h"

#include <QJsonDocument>
#include <QtTest>

// Storage requests: one URL segment per path segment, whatever the file is called.
class StorageTest : public QObject
{
    Q_OBJECT

    BackendClient client{QUrl(QStringLiteral("https://project.example.co")), QStringLiteral("a.b.c"),
                         std::make_unique<MemorySessionStore>()};

private slots:
    void uploadURL_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("url");
        const QByteArray base = "https://project.example.co/storage/v1/object/media/";
        QTest::newRow("usual") << "1/1767225600000-0f8e.jpg" << base + "1/1767225600000-0f8e.jpg";
        // Left as they are, the question mark would begin a query and the number sign a fragment,
        // cutting the path short. The slash stays, since it separates segments.
        QTest::newRow("space, query and fragment")
            << "7/my photo?size=1#top.png" << base + "7/my%20photo%3Fsize%3D1%23top.png";
        // The percent sign itself becomes %25, so the name is not taken for text that is already
        // escaped.
        QTest::newRow("percent and plus") << "7/100%+1.png" << base + "7/100%25%2B1.png";
        QTest::newRow("non-ASCII") << "7/café.png" << base + "7/caf%C3%A9.png";
    }
    void uploadURL()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, url);
        const BackendRequest request = client.storage().uploadRequest(path, "bytes", "image/png");
        // Compares the encoded bytes, because a decoded form of the URL could hide a missing
        // escape.
        QCOMPARE(request.url.toEncoded(), url);
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.header("Content-Type"), "image/png");
        QCOMPARE(request.header("cache-control"), "max-age=3600");
        QCOMPARE(request.header("x-upsert"), "false");
        QCOMPARE(request.body, "bytes");
    }

    void removeBody()
    {
        const BackendRequest request = client.storage().removeRequest({"1/a b.png", "2/c.jpg"});
        QCOMPARE(request.method, "DELETE");
        QCOMPARE(request.url.toEncoded(), "https://project.example.co/storage/v1/object/media");
        QCOMPARE(request.body, R"({"prefixes":["1/a b.png","2/c.jpg"]})");
    }

    void pathsThatWouldLeaveTheirFolderAreRefused()
    {
        // Covers empty segments at the start, middle and end, the wholly empty path, and the
        // segments "." and "..".
        for (const QString path : {"", "/1/a.png", "1//a.png", "1/a.png/", "../1/a.png", "1/./a.png", "1/.."}) {
            QVERIFY_THROWS_EXCEPTION(BackendError, client.storage().uploadRequest(path, "x", "image/png"));
            // The bad path follows a good one: a single bad path refuses the whole removal, and
            // checking the first entry would not be enough.
            QVERIFY_THROWS_EXCEPTION(BackendError, client.storage().removeRequest({"1/ok.png", path}));
        }
    }
};

QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
