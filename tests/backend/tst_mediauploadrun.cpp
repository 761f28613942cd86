// Upload runs against the local backend: every file becomes an object and a
// row, and a run stopped by a failure keeps what it stored and does not store
// it again on the next attempt.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/media/upload/MediaUploadBatch.h"
#include "components/media/upload/MediaUploadRun.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/AwaitTask.h"
#include "support/FaultProxy.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Runs uploads without any widgets and then compares three views of the result: the outcome handed
// back, the rows and objects in the backend, and the logged requests. The client under test goes
// through a proxy that can replace an answer, while the helpers ask the backend directly and so
// see what was really stored. Rows stay from one test to the next, so the tests compare with
// counts taken at their start. Faults are set just before the run they should hit.
const QString admin = QStringLiteral("admin@example.com");
constexpr qint64 websiteId = 1;

// Builds a file as the upload sheet would hold it. The bytes are PNG whatever the extension says;
// the extension only shapes the stored path, which lets a fault pick out one file by a pattern
// such as *.gif. The id is left as SelectedFile sets it, and outcomes are matched by it.
SelectedFile imageFile(const QString &extension, QColor colour, const QString &caption = {},
                       const QString &description = {})
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    SelectedFile file;
    file.data = buffer.data();
    file.fileExtension = extension;
    file.preview = image;
    file.caption = caption;
    file.description = description;
    return file;
}

// The website's media rows, read past row-level security, by filename.
QHash<QString, QJsonObject> mediaRows()
{
    const TestHttp::Reply reply = DevBackend::request(
        "GET", QStringLiteral("/rest/v1/media?select=*&website_id=eq.%1").arg(websiteId), DevBackend::serviceKey());
    QHash<QString, QJsonObject> rows;
    // Rows with the same filename would collapse into one entry, so the size of the hash counts
    // distinct paths.
    for (const QJsonValue &row : reply.json().toArray())
        rows.insert(row.toObject().value("filename").toString(), row.toObject());
    return rows;
}

TestHttp::Reply storedObject(const QString &path)
{
    // Reads through the public address without a key; the tests take 200 as present and 404 as
    // gone.
    return DevBackend::request("GET", "/storage/v1/object/public/media/" + path);
}

// Counts attempts since the log was last cleared, failed ones included, so it shows whether a file
// was tried at all.
int uploadRequests()
{
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog())
        if (entry["method"].toString() == "POST" && entry["path"].toString().startsWith("/storage/v1/object/media/"))
            ++count;
    return count;
}

} // namespace

// Keeps one proxy and one signed-in client for all tests; only the request log is cleared between
// them.
class MediaUploadRunTest : public BackendTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoFilesGiveTwoObjectsAndTwoRows();
    void failedUploadKeepsEarlierFilesAndRetriesOnlyTheRest();
    void failedInsertRemovesTheObject();
    void undecodableInsertAnswerIsLookedUp();

private:
    // Runs talk to the backend through a proxy that damages an answer when told.
    std::unique_ptr<FaultProxy> m_proxy;
    // Declared after the proxy and therefore destroyed before it, since the client's address is
    // the proxy's.
    std::unique_ptr<BackendClient> m_client;
};

void MediaUploadRunTest::initTestCase()
{
    DevBackend::reset();
    // The proxy has to exist first because the client is built with its address. The sign-in code
    // is read from the backend directly.
    m_proxy = std::make_unique<FaultProxy>(QUrl(DevBackend::url()));
    m_client = std::make_unique<BackendClient>(m_proxy->url(), DevBackend::anonKey(),
                                               std::make_unique<MemorySessionStore>());
    awaitTask(m_client->auth().signInWithOtp(admin));
    awaitTask(m_client->auth().verifyOtp(admin, DevBackend::latestCode(admin)));
}

void MediaUploadRunTest::init()
{
    DevBackend::clearRequestLog();
}

void MediaUploadRunTest::twoFilesGiveTwoObjectsAndTwoRows()
{
    const QHash<QString, QJsonObject> before = mediaRows();
    // Covers the text rules in one run: an empty caption, a description of one space, a filled
    // caption and an empty description.
    const QList<SelectedFile> files{imageFile("png", Qt::red, "", " "), imageFile("xyz", Qt::blue, "Blue", "")};

    const MediaUploadOutcome outcome = awaitTask(MediaUploadRun::run(*m_client, websiteId, files));

    QVERIFY2(outcome.completed, qPrintable(outcome.errorMessage));
    // Ids are reported in the order of the files, and the last row belongs to the last file.
    QCOMPARE(outcome.storedFileIds, (QList<QUuid>{files[0].id, files[1].id}));
    QVERIFY(outcome.lastRow);
    QCOMPARE(outcome.lastRow->caption, std::optional<QString>("Blue"));
    QCOMPARE(outcome.lastRow->description, std::nullopt);
    QCOMPARE(outcome.lastRow->websiteId, websiteId);
    // An unknown extension is kept in the path.
    QVERIFY(outcome.lastRow->filename.endsWith(".xyz"));

    const QHash<QString, QJsonObject> after = mediaRows();
    QCOMPARE(after.size(), before.size() + 2);
    // The paths are made during the run, so the new ones are found as those missing from the
    // earlier rows.
    QStringList added;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            added << it.key();
    QCOMPARE(added.size(), 2);
    // The website's id as folder, then 13 digits, a hyphen, 36 characters of lower-case hex and
    // hyphens, and the file's own extension.
    const QRegularExpression shape("^1/\\d{13}-[0-9a-f-]{36}\\.(png|xyz)$");
    for (const QString &path : std::as_const(added)) {
        QVERIFY2(shape.match(path).hasMatch(), qPrintable(path));
        const TestHttp::Reply object = storedObject(path);
        QCOMPARE(object.status, 200);
        QCOMPARE(object.body, path.endsWith(".png") ? files[0].data : files[1].data);
    }
    const QString first = added.filter(".png").value(0);
    QVERIFY(!first.isEmpty());
    // Compared with JSON null itself, because toString() would give an empty string for both null
    // and "".
    QCOMPARE(after[first].value("caption"), QJsonValue(QJsonValue::Null));    // "" is left out
    QCOMPARE(after[first].value("description").toString(), QStringLiteral(" "));   // " " is kept
    QCOMPARE(uploadRequests(), 2);
}

void MediaUploadRunTest::failedUploadKeepsEarlierFilesAndRetriesOnlyTheRest()
{
    MediaUploadBatch batch;
    batch.append(imageFile("png", Qt::green, "one"));
    batch.append(imageFile("gif", Qt::yellow, "two"));
    batch.append(imageFile("bmp", Qt::cyan, "three"));
    const int rowsBefore = mediaRows().size();
    // Hits only the second of the three files. The fault is used up by that request, as the retry
    // below succeeds without it being removed.
    DevBackend::injectFault("POST", "/storage/v1/object/media/1/*.gif", 500);

    const MediaUploadOutcome failed = awaitTask(MediaUploadRun::run(*m_client, websiteId, batch.files()));

    QVERIFY(!failed.completed);
    QVERIFY2(failed.errorMessage.startsWith("Failed to upload: "), qPrintable(failed.errorMessage));
    // The prefix alone tells the user nothing; a reason has to follow it.
    QVERIFY(failed.errorMessage.size() > QStringLiteral("Failed to upload: ").size());
    QCOMPARE(failed.storedFileIds, QList<QUuid>{batch.files()[0].id});
    QCOMPARE(mediaRows().size(), rowsBefore + 1);
    QCOMPARE(uploadRequests(), 2);   // the third file was not tried

    // The run leaves the batch alone, so the caller takes out the stored files. Passing the full
    // list again would store the first one twice.
    batch.removeFiles(failed.storedFileIds);
    QCOMPARE(batch.files().size(), 2);
    QCOMPARE(batch.files()[0].caption, QStringLiteral("two"));

    // Cleared so that the count below covers the retry alone: two uploads for the two files left.
    DevBackend::clearRequestLog();
    const MediaUploadOutcome retried = awaitTask(MediaUploadRun::run(*m_client, websiteId, batch.files()));
    QVERIFY2(retried.completed, qPrintable(retried.errorMessage));
    QCOMPARE(uploadRequests(), 2);
    QCOMPARE(retried.lastRow->caption, std::optional<QString>("three"));

    // File one is stored once, not again on the retry.
    int ones = 0;
    // The comparison adds 1 or 0, so this counts the rows captioned "one".
    for (const QJsonObject &row : mediaRows())
        ones += row.value("caption").toString() == "one";
    QCOMPARE(ones, 1);
    // One row from the failed run and two from the retry.
    QCOMPARE(mediaRows().size(), rowsBefore + 3);
}

// A refused row leaves no object behind without its library entry.
void MediaUploadRunTest::failedInsertRemovesTheObject()
{
    const QHash<QString, QJsonObject> before = mediaRows();
    DevBackend::injectFault("POST", "/rest/v1/media", 500);

    const SelectedFile file = imageFile("png", Qt::magenta);
    const MediaUploadOutcome outcome = awaitTask(MediaUploadRun::run(*m_client, websiteId, {file}));

    QVERIFY(!outcome.completed);
    QVERIFY(outcome.errorMessage.startsWith("Failed to upload: "));
    QVERIFY(outcome.storedFileIds.isEmpty());   // stays in the selection for another try
    QCOMPARE(mediaRows().size(), before.size());
    QString uploadedPath;
    for (const QJsonValue &entry : DevBackend::requestLog())
        if (entry["method"].toString() == "POST" && entry["path"].toString().startsWith("/storage/v1/object/media/"))
            uploadedPath = entry["path"].toString().mid(QStringLiteral("/storage/v1/object/media/").size());
    QVERIFY(!uploadedPath.isEmpty());
    QCOMPARE(storedObject(uploadedPath).status, 404);

    // The next attempt stores it once, under a new path.
    const MediaUploadOutcome retried = awaitTask(MediaUploadRun::run(*m_client, websiteId, {file}));
    QVERIFY2(retried.completed, qPrintable(retried.errorMessage));
    QCOMPARE(mediaRows().size(), before.size() + 1);
    QCOMPARE(storedObject(retried.lastRow->filename).status, 200);
}

// The row was written, but its answer came back in a form that does not read
// as a media row: as unknown as a lost answer, so the row is looked up and the
// object it points at stays.
void MediaUploadRunTest::undecodableInsertAnswerIsLookedUp()
{
    // Valid JSON with both fields of the wrong type, so the answer parses but cannot become a
    // media row.
    const QByteArray body = R"([{"id":"not a number","filename":17}])";
    // The backend still gets the request and writes the row; only the answer on its way back is
    // swapped. Content-Length is computed from the body so that the client reads a complete reply.
    m_proxy->replaceAnswer("POST", QStringLiteral("/rest/v1/media"),
                        "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const int rowsBefore = mediaRows().size();
    // The proxy's count is not reset between tests, so the check below looks at the increase.
    const int insertsBefore = m_proxy->requestCount("POST", QStringLiteral("/rest/v1/media"));

    const MediaUploadOutcome outcome =
        awaitTask(MediaUploadRun::run(*m_client, websiteId, {imageFile("png", Qt::darkYellow, "unreadable answer")}));

    QVERIFY2(outcome.completed, qPrintable(outcome.errorMessage));
    QCOMPARE(m_proxy->requestCount("POST", QStringLiteral("/rest/v1/media")), insertsBefore + 1);   // written once
    QVERIFY(outcome.lastRow);
    // The caption shows that the row was found again in the backend, as the replaced answer held
    // none.
    QCOMPARE(outcome.lastRow->caption, std::optional<QString>("unreadable answer"));
    QCOMPARE(mediaRows().size(), rowsBefore + 1);
    QCOMPARE(storedObject(outcome.lastRow->filename).status, 200);
}

QTEST_GUILESS_MAIN(MediaUploadRunTest)
#include "tst_mediauploadrun.moc"
