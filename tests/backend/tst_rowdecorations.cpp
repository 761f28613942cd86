// The decorations of a long list against the local backend: their ids travel
// in several requests; every batch is read while the list lives, and a list
// closed while a batch is under way sends no further batch and takes nothing
// down with it.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/list/RowDecorations.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/StdoutCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

namespace {

const QString admin = QStringLiteral("admin@example.com");
constexpr qint64 websiteId = 1;

enum class Read { Media, Locks };

// Ids of no row, enough for three requests, with `stored` last.
QList<qint64> longList(qint64 stored)
{
    QList<qint64> ids;
    for (qint64 id = 100000; id < 102000; ++id)
        ids.append(id);
    ids.append(stored);
    return ids;
}

QCoro::Task<> start(RowDecorations *decorations, Read read, QList<qint64> ids)
{
    const QString prefix = QStringLiteral("decorations: ");
    if (read == Read::Media)
        return decorations->loadMedia(ids, prefix);
    return decorations->loadLocks(QStringLiteral("post"), ids, prefix);
}

// Runs the task and raises `done` when it ends, so a test waits for it with a bound.
QCoro::Task<> watched(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

int reads(const QString &path)
{
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog())
        count += entry[QLatin1String("method")].toString() == QLatin1String("GET")
                 && entry[QLatin1String("path")].toString() == path;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Read)

class RowDecorationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevBackend::url();
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
        DevBackend::reset();
        awaitTask(backendClient().auth().signInWithOtp(admin));
        awaitTask(backendClient().auth().verifyOtp(admin, DevBackend::latestCode(admin)));
        // The seeded lock of post 2 is live from now on.
        const QByteArray heartbeat = QJsonDocument(QJsonObject{
            {QStringLiteral("last_heartbeat"), DateFormatting::isoText(QDateTime::currentDateTimeUtc())}})
                                         .toJson(QJsonDocument::Compact);
        QCOMPARE(DevBackend::request("PATCH", QStringLiteral("/rest/v1/document_locks?id=eq.1"),
                                     DevBackend::serviceKey(), heartbeat)
                     .status,
                 204);
    }

    void init() { DevBackend::clearRequestLog(); }

    void cleanup() { DevBackend::releaseHeldRequests(); }

    void longListsAreReadInBatches_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("media") << Read::Media << QStringLiteral("/rest/v1/media") << qint64(7);
        QTest::newRow("locks") << Read::Locks << QStringLiteral("/rest/v1/document_locks") << qint64(2);
    }

    void longListsAreReadInBatches()
    {
        QFETCH(Read, read);
        QFETCH(QString, path);
        QFETCH(qint64, stored);
        RowDecorations decorations(websiteId, [] () -> BackendClient & { return backendClient(); });
        const QList<qint64> ids = longList(stored);
        QCOMPARE_GE(RowDecorations::batches(ids).size(), 3);

        bool done = false;
        QCoro::Task<> running = watched(start(&decorations, read, ids), done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

        QCOMPARE(reads(path), RowDecorations::batches(ids).size());
        // The one stored row sits in the last batch.
        if (read == Read::Media)
            QCOMPARE(QList<qint64>(decorations.media().keyBegin(), decorations.media().keyEnd()), QList<qint64>{7});
        else
            QCOMPARE(QList<qint64>(decorations.locks().keyBegin(), decorations.locks().keyEnd()), QList<qint64>{2});
    }

    void closedDuringABatch_data() { longListsAreReadInBatches_data(); }

    void closedDuringABatch()
    {
        QFETCH(Read, read);
        QFETCH(QString, path);
        QFETCH(qint64, stored);
        QPointer<RowDecorations> decorations =
            new RowDecorations(websiteId, [] () -> BackendClient & { return backendClient(); });
        DevBackend::holdRequests(QStringLiteral("GET"), path);
        const StdoutCapture printed;

        bool done = false;
        QCoro::Task<> running = watched(start(decorations, read, longList(stored)), done);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        delete decorations;   // its list closed: another section was chosen
        DevBackend::releaseHeldRequests();

        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(reads(path), 1);   // nothing more was asked for
        QCOMPARE(printed.lines(QStringLiteral("decorations: ")), QStringList());   // and it ended quietly
    }
};

QTEST_MAIN(RowDecorationsTest)
#include "tst_rowdecorations.moc"
