// A media file's size from a HEAD request: only a successful answer with a
// well-formed Content-Length gives one.
#include "views/media/MediaFileSize.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/AwaitTask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

// The rules for an answer are checked on MediaFileSize::fromAnswer with a table of statuses and
// headers, without any network. The other tests run MediaFileSize::fetch against the local
// backend: a stored file, a missing one and an injected failure.
class MediaFileSizeTest : public BackendTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void seededFile();
    void missingFileGivesNone();
    void failedAnswerGivesNone();
};

void MediaFileSizeTest::initTestCase()
{
    DevBackend::url();   // points the app's project address at the local backend
    DevBackend::reset();
}

// The size column is the expected result. Header() stands for an answer without the header and
// Header("") for one that is present but empty; both give no size.
void MediaFileSizeTest::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<std::optional<QByteArray>>("header");
    QTest::addColumn<std::optional<qint64>>("size");
    using Size = std::optional<qint64>;
    using Header = std::optional<QByteArray>;
    QTest::newRow("plain") << 200 << Header("2400000") << Size(2400000);
    // Zero is a size: the result must hold 0 and not be empty, which comparing the optionals tells
    // apart.
    QTest::newRow("zero") << 200 << Header("0") << Size(0);
    QTest::newRow("plus sign") << 200 << Header("+12") << Size(12);
    QTest::newRow("206 is a success") << 206 << Header("12") << Size(12);
    QTest::newRow("missing") << 200 << Header() << Size();
    QTest::newRow("empty") << 200 << Header("") << Size();
    QTest::newRow("letters") << 200 << Header("abc") << Size();
    QTest::newRow("leading space") << 200 << Header(" 12") << Size();
    QTest::newRow("trailing space") << 200 << Header("12 ") << Size();
    QTest::newRow("sign only") << 200 << Header("+") << Size();
    // One more than the largest qint64, 9223372036854775807, so it must be refused rather than
    // wrapped to a negative size.
    QTest::newRow("beyond 64 bits") << 200 << Header("9223372036854775808") << Size();
    // From here on the header is well formed and the status alone, outside 200 to 299, rules the
    // size out.
    QTest::newRow("not found") << 404 << Header("12") << Size();
    QTest::newRow("server error") << 500 << Header("12") << Size();
    QTest::newRow("redirect") << 304 << Header("12") << Size();
}

void MediaFileSizeTest::answers()
{
    QFETCH(int, status);
    QFETCH(std::optional<QByteArray>, header);
    QFETCH(std::optional<qint64>, size);
    QCOMPARE(MediaFileSize::fromAnswer(status, header), size);
}

// The expected size is the length of the body that a plain GET returns, which the HEAD request
// made by fetch() has to announce.
void MediaFileSizeTest::seededFile()
{
    const TestHttp::Reply rows =
        DevBackend::request("GET", "/rest/v1/media?select=*&website_id=eq.1&limit=1", DevBackend::serviceKey());
    const Media media = decodeRecord<Media>(rows.json().toArray().first());
    const TestHttp::Reply object = DevBackend::request("GET", "/storage/v1/object/public/media/" + media.filename);
    QCOMPARE(object.status, 200);

    QNetworkAccessManager network;
    const std::optional<QString> size = awaitTask(MediaFileSize::fetch(&network, media));
    QCOMPARE(size, std::optional<QString>(MediaFileSize::formatted(object.body.size())));
    // Both sides above went through formatted(), so this checks the text for a unit independently
    // of that function.
    QVERIFY(size->endsWith("B"));
}

void MediaFileSizeTest::missingFileGivesNone()
{
    Media media;
    media.filename = QStringLiteral("1/no-such-file.png");
    QNetworkAccessManager network;
    QCOMPARE(awaitTask(MediaFileSize::fetch(&network, media)), std::nullopt);
}

void MediaFileSizeTest::failedAnswerGivesNone()
{
    // An error answer carries a Content-Length of its own body: not the file's size.
    const TestHttp::Reply rows =
        DevBackend::request("GET", "/rest/v1/media?select=*&website_id=eq.1&limit=1", DevBackend::serviceKey());
    const Media media = decodeRecord<Media>(rows.json().toArray().first());
    // The fault is tied to HEAD and this one path, so the GET that fetched the row is not touched
    // by it.
    DevBackend::injectFault("HEAD", "/storage/v1/object/public/media/" + media.filename, 503);
    QNetworkAccessManager network;
    QCOMPARE(awaitTask(MediaFileSize::fetch(&network, media)), std::nullopt);
    // A size on the second try shows that the first result came from the fault and not from a file
    // that has no size.
    QVERIFY(awaitTask(MediaFileSize::fetch(&network, media)));   // the fault was used up
}

// The tests create no widgets, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(MediaFileSizeTest)
#include "tst_mediafilesize.moc"
