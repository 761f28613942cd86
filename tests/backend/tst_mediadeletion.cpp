// Deleting a media file: the row goes first, then the stored object, so a
// failure never leaves a row that points at a missing file.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "views/media/MediaDeletion.h"
#include "components/media/upload/MediaUploadRun.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/AwaitTask.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

// The address that initTestCase signs in with; DevBackend::latestCode takes it too, to read back
// the code sent to it.
const QString admin = QStringLiteral("admin@example.com");

// Reads with the service key instead of the client's session, so the check does not lean on the
// sign-in under test. An answer that is not a JSON array counts as no row too.
bool rowExists(qint64 id)
{
    return !DevBackend::request("GET", QStringLiteral("/rest/v1/media?select=id&id=eq.%1").arg(id),
                                DevBackend::serviceKey())
                .json()
                .toArray()
                .isEmpty();
}

int objectStatus(const QString &path)
{
    return DevBackend::request("GET", "/storage/v1/object/public/media/" + path).status;
}

} // namespace

// Each test stores a file of its own with storedMedia(), may then make one step fail, runs
// MediaDeletion::run and compares the outcome with what the backend still holds. The client signed
// in by initTestCase() serves them all.
class MediaDeletionTest : public BackendTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deletesRowThenObject();
    void failedRowDeleteKeepsTheFile();
    void failedObjectRemovalStillDropsTheRow();
    void deleteMatchingNoRowIsAnError();

private:
    Media storedMedia();
    std::unique_ptr<BackendClient> m_client;
};

// The order matters: the reset comes before the sign-in, and the code can be read only after
// signInWithOtp has asked for one.
void MediaDeletionTest::initTestCase()
{
    DevBackend::reset();
    m_client = std::make_unique<BackendClient>(QUrl(DevBackend::url()), DevBackend::anonKey(),
                                               std::make_unique<MemorySessionStore>());
    awaitTask(m_client->auth().signInWithOtp(admin));
    awaitTask(m_client->auth().verifyOtp(admin, DevBackend::latestCode(admin)));
}

// Stores a tiny PNG through the upload code itself, so the returned row carries the id and
// filename of a real stored object.
Media MediaDeletionTest::storedMedia()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    SelectedFile file;
    file.data = buffer.data();
    file.fileExtension = QStringLiteral("png");
    const MediaUploadOutcome outcome = awaitTask(MediaUploadRun::run(*m_client, 1, {file}));
    // QVERIFY leaves with a plain return, which a function returning Media cannot use, so a failed
    // upload ends the program. lastRow is tested as well because it is dereferenced next.
    if (!outcome.completed || !outcome.lastRow)
        qFatal("could not store a file: %s", qPrintable(outcome.errorMessage));
    return *outcome.lastRow;
}

void MediaDeletionTest::deletesRowThenObject()
{
    const Media media = storedMedia();
    QCOMPARE(objectStatus(media.filename), 200);
    // Drops the upload's requests, so that the log read below starts with the deletion.
    DevBackend::clearRequestLog();

    const MediaDeletionOutcome outcome = awaitTask(MediaDeletion::run(*m_client, media));

    QVERIFY(outcome.rowDeleted);
    QCOMPARE(outcome.errorMessage, std::nullopt);
    QVERIFY(!rowExists(media.id));
    QCOMPARE(objectStatus(media.filename), 404);
    // Keeps the DELETE requests alone, since rowExists and objectStatus have sent GETs by now.
    // Comparing the whole list checks the order and that each step was sent once.
    QStringList order;
    for (const QJsonValue &entry : DevBackend::requestLog())
        if (entry["method"].toString() == "DELETE")
            order << entry["path"].toString();
    QCOMPARE(order, (QStringList{"/rest/v1/media", "/storage/v1/object/media"}));
}

void MediaDeletionTest::failedRowDeleteKeepsTheFile()
{
    const Media media = storedMedia();
    DevBackend::injectFault("DELETE", "/rest/v1/media", 500);

    const MediaDeletionOutcome outcome = awaitTask(MediaDeletion::run(*m_client, media));

    QVERIFY(!outcome.rowDeleted);
    QVERIFY(outcome.errorMessage && !outcome.errorMessage->isEmpty());
    QVERIFY(rowExists(media.id));
    QCOMPARE(objectStatus(media.filename), 200);
}

void MediaDeletionTest::failedObjectRemovalStillDropsTheRow()
{
    const Media media = storedMedia();
    // The fault sits on the second step, so the row's DELETE goes through first and the two
    // results differ.
    DevBackend::injectFault("DELETE", "/storage/v1/object/media", 500);

    const MediaDeletionOutcome outcome = awaitTask(MediaDeletion::run(*m_client, media));

    QVERIFY(outcome.rowDeleted);   // the screen drops the item and shows the error
    QVERIFY(outcome.errorMessage && !outcome.errorMessage->isEmpty());
    QVERIFY(!rowExists(media.id));
    QCOMPARE(objectStatus(media.filename), 200);   // left over, but nothing points at it
}

void MediaDeletionTest::deleteMatchingNoRowIsAnError()
{
    // Another editor deleted the row; a file of the same name is stored again.
    const Media media = storedMedia();
    QCOMPARE(DevBackend::request("DELETE", QStringLiteral("/rest/v1/media?id=eq.%1").arg(media.id),
                                 DevBackend::serviceKey())
                 .status,
             204);
    // Cleared after the direct DELETE, so the loop below sees what the run sent. The closing
    // objectStatus call has to follow that loop, because its own GET has a /storage/ path.
    DevBackend::clearRequestLog();

    const MediaDeletionOutcome outcome = awaitTask(MediaDeletion::run(*m_client, media));

    QVERIFY(!outcome.rowDeleted);
    QVERIFY(outcome.errorMessage);
    QVERIFY2(outcome.errorMessage->contains(QStringLiteral("no longer exists")), qPrintable(*outcome.errorMessage));
    // Nothing was deleted, so the stored object is left alone.
    for (const QJsonValue &entry : DevBackend::requestLog())
        QVERIFY(!entry["path"].toString().startsWith("/storage/"));
    QCOMPARE(objectStatus(media.filename), 200);
}

QTEST_GUILESS_MAIN(MediaDeletionTest)
#include "tst_mediadeletion.moc"
