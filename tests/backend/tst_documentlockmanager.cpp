#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/locks/DocumentLockBanner.h"
#include "components/locks/EditingIndicator.h"
#include "models/DateFormatting.h"
#include "platform/BoottimeTimer.h"
#include "services/DocumentLockManager.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/FaultProxy.h"
#include "support/StdoutCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace std::chrono_literals;

namespace {

constexpr qint64 website = 1;
constexpr qint64 adminId = 1;   // admin@example.com, the user acquiring in these tests
constexpr qint64 editorId = 2;  // editor@example.com, the other editor
const QString prefix = QStringLiteral("[DocumentLock] ");

std::unique_ptr<BackendClient> newClient(const QString &key)
{
    return std::make_unique<BackendClient>(QUrl(DevBackend::url()), key, std::make_unique<MemorySessionStore>());
}

std::unique_ptr<BackendClient> signedInClient(const QString &email)
{
    auto client = newClient(DevBackend::anonKey());
    awaitTask(client->auth().signInWithOtp(email));
    const Session session = awaitTask(client->auth().verifyOtp(email, DevBackend::latestCode(email)));
    return client;
}

// "now" for the manager, to the millisecond, with a fraction so whole-second texts differ from it.
QDateTime fixedNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second(), 500));
    return now;
}

QStringList lockLines(const StdoutCapture &capture)
{
    QStringList lines = capture.lines(prefix);
    for (QString &line : lines)
        line.remove(0, prefix.size());
    return lines;
}

// Requests of this method to the lock table in the backend's log since it was last cleared.
int lockRequests(const QString &method)
{
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        count += request.value(QStringLiteral("method")).toString() == method
                 && request.value(QStringLiteral("path")).toString().startsWith(u"/rest/v1/document_locks");
    }
    return count;
}

// A form that owns its lock manager and releases when it goes away, as the content forms do.
class LockedForm : public QWidget
{
public:
    explicit LockedForm(std::shared_ptr<DocumentLockManager> manager)
        : m_manager(std::move(manager))
    {
    }
    ~LockedForm() override { m_manager->releaseLock(); }

private:
    std::shared_ptr<DocumentLockManager> m_manager;
};

} // namespace

class TestDocumentLockManager : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<BackendClient> m_service;   // sees and writes every row, for seeding and checking
    std::unique_ptr<BackendClient> m_admin;
    std::unique_ptr<BackendClient> m_editor;
    std::unique_ptr<BackendClient> m_adminElsewhere;
    qint64 m_nextDocument = 1000;

    std::shared_ptr<DocumentLockManager> newManager(BackendClient &client, const QDateTime &now = {})
    {
        auto manager = std::make_shared<DocumentLockManager>(client);
        if (now.isValid())
            manager->setClock([now] { return now; });
        return manager;
    }

    QList<DocumentLock> locksOf(qint64 document)
    {
        return decodeRecords<DocumentLock>(awaitTask(m_service->from(QStringLiteral("document_locks"))
                                                              .select(QString::fromLatin1(DocumentLock::selection))
                                                              .eq(QStringLiteral("website_id"), website)
                                                              .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                                                              .eq(QStringLiteral("document_id"), document)
                                                              .execute()));
    }

    qint64 seedLock(qint64 document, qint64 holder, const QString &lockedAt, const QString &lastHeartbeat)
    {
        const QJsonValue rows = awaitTask(m_service->from(QStringLiteral("document_locks"))
                                                   .insert(QJsonObject {
                                                       {QStringLiteral("website_id"), website},
                                                       {QStringLiteral("document_type"), QStringLiteral("post")},
                                                       {QStringLiteral("document_id"), document},
                                                       {QStringLiteral("locked_by_user_id"), holder},
                                                       {QStringLiteral("locked_at"), lockedAt},
                                                       {QStringLiteral("last_heartbeat"), lastHeartbeat},
                                                   })
                                                   .returning(QStringLiteral("id"))
                                                   .execute());
        return rows.toArray().at(0).toObject().value(QStringLiteral("id")).toInteger();
    }

    // A lock heartbeat that stays live for a minute yet.
    static QString liveHeartbeat()
    {
        return DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc().addSecs(60));
    }

    void removeLocks(qint64 document)
    {
        awaitTask(m_service->from(QStringLiteral("document_locks"))
                      .remove()
                      .eq(QStringLiteral("document_id"), document)
                      .executeWithoutResult());
    }

    // The admin's session, through a proxy that can hold and lose its answers.
    std::unique_ptr<BackendClient> adminThrough(const FaultProxy &proxy)
    {
        return std::make_unique<BackendClient>(
            proxy.url(), DevBackend::anonKey(),
            std::make_unique<MemorySessionStore>(QJsonDocument(m_admin->auth().currentSession()->toJson()).toJson()));
    }

    // A manager that found the other editor's live lock (seeded here) and
    // tries again every 100 ms, as a create form holding its insert's row does.
    std::shared_ptr<DocumentLockManager> waitingForTheEditor(BackendClient &client, qint64 document)
    {
        seedLock(document, editorId, liveHeartbeat(), liveHeartbeat());
        auto manager = newManager(client);
        manager->setHeartbeatInterval(100ms);
        manager->setTriesAgainWhileLocked(true);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        return manager;
    }

    void updateEditor(const QJsonObject &values)
    {
        awaitTask(m_service->from(QStringLiteral("app_users"))
                           .update(values)
                           .eq(QStringLiteral("id"), editorId)
                           .executeWithoutResult());
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
        DevBackend::reset();
        // The same account on a second computer: a session of its own, signed
        // in before the reset that lets the next code be sent at once.
        m_adminElsewhere = signedInClient(QStringLiteral("admin@example.com"));
        DevBackend::reset();
        m_service = newClient(DevBackend::serviceKey());
        // Both editors administer website 1, so both may lock its documents.
        awaitTask(m_service->from(QStringLiteral("website_permissions"))
                      .update(QJsonObject {{QStringLiteral("permission_type"), QStringLiteral("admin")}})
                      .eq(QStringLiteral("user_id"), editorId)
                      .eq(QStringLiteral("website_id"), website)
                      .executeWithoutResult());
        m_admin = signedInClient(QStringLiteral("admin@example.com"));
        m_editor = signedInClient(QStringLiteral("editor@example.com"));
    }

    void init()
    {
        DevBackend::clearRequestLog();
        ++m_nextDocument;
    }

    void acquireFollowsTheLockRows_data()
    {
        QTest::addColumn<qint64>("holder");          // 0: no row
        QTest::addColumn<qint64>("heartbeatAgeMs");  // age of the row's heartbeat at the manager's now
        QTest::addColumn<bool>("wholeSeconds");      // heartbeat stored without a fraction
        QTest::addColumn<QString>("outcome");

        QTest::newRow("no row") << qint64(0) << qint64(0) << false << "inserted";
        QTest::newRow("own live row") << adminId << qint64(10'000) << false << "refreshed";
        QTest::newRow("own abandoned row") << adminId << qint64(3'600'000) << false << "refreshed";
        QTest::newRow("foreign live row") << editorId << qint64(10'000) << false << "locked";
        QTest::newRow("foreign row at the cut-off") << editorId << qint64(180'000) << false << "locked";
        QTest::newRow("foreign row a millisecond older") << editorId << qint64(180'001) << false << "taken over";
        QTest::newRow("foreign live row in whole seconds") << editorId << qint64(30'500) << true << "locked";
        QTest::newRow("foreign old row in whole seconds") << editorId << qint64(240'500) << true << "taken over";
    }

    void acquireFollowsTheLockRows()
    {
        QFETCH(qint64, holder);
        QFETCH(qint64, heartbeatAgeMs);
        QFETCH(bool, wholeSeconds);
        QFETCH(QString, outcome);

        const qint64 document = m_nextDocument;
        const QDateTime now = fixedNow();
        const QString nowText = DateFormatting::isoTextWithFractionalSeconds(now);
        const QDateTime heartbeat = now.addMSecs(-heartbeatAgeMs);
        const QString lockedAt = QStringLiteral("2026-01-01T08:00:00.000Z");
        qint64 rowId = 0;
        QString storedHeartbeat;
        if (holder != 0) {
            rowId = seedLock(document, holder, lockedAt,
                             wholeSeconds ? DateFormatting::isoText(heartbeat)
                                          : DateFormatting::isoTextWithFractionalSeconds(heartbeat));
            storedHeartbeat = locksOf(document).at(0).lastHeartbeat;
            QCOMPARE(storedHeartbeat.contains(QLatin1Char('.')), !wholeSeconds);
        }

        auto manager = newManager(*m_admin, now);
        // The form's side: content disabled and the banner shown while someone else edits.
        QWidget form;
        auto *content = new QWidget(&form);
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), &form, content);
        QSignalSpy lockedSpy(manager.get(), &DocumentLockManager::isLockedByOtherUserChanged);
        QSignalSpy ownerSpy(manager.get(), &DocumentLockManager::lockOwnerChanged);
        StdoutCapture capture;
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));

        QStringList expected {
            QStringLiteral("Acquiring lock: websiteId=1, type=post, docId=%1, userId=1").arg(document),
            QStringLiteral("Querying existing locks..."),
            QStringLiteral("Found %1 existing lock(s)").arg(holder ? 1 : 0),
        };
        const QList<DocumentLock> rows = locksOf(document);
        QCOMPARE(rows.size(), 1);
        const DocumentLock row = rows.first();

        if (outcome == u"locked") {
            expected << QStringLiteral("Lock held by user 2, expired=false, lastHeartbeat=") + storedHeartbeat
                     << QStringLiteral("Document is actively locked by user 2");
            QVERIFY(manager->isLockedByOtherUser());
            QCOMPARE(lockedSpy.count(), 1);
            QCOMPARE(ownerSpy.count(), 1);
            QVERIFY(manager->lockOwner());
            QCOMPARE(manager->lockOwner()->id, editorId);
            QVERIFY(!manager->isHeartbeatRunning());
            QVERIFY(!content->isEnabled());
            QVERIFY(banner->isVisibleTo(&form));
            QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
            // The other editor's row is left exactly as it was.
            QCOMPARE(row.lockedByUserId, editorId);
            QCOMPARE(row.lastHeartbeat, storedHeartbeat);
        } else {
            if (outcome == u"inserted") {
                expected << QStringLiteral("No existing lock, inserting new lock...")
                         << QStringLiteral("Lock inserted successfully");
            } else if (outcome == u"refreshed") {
                expected << QStringLiteral("Own lock found (id=%1), refreshing heartbeat...").arg(rowId)
                         << QStringLiteral("Heartbeat refreshed successfully");
            } else {
                expected << QStringLiteral("Lock held by user 2, expired=true, lastHeartbeat=") + storedHeartbeat
                         << QStringLiteral("Taking over expired lock...")
                         << QStringLiteral("Took over expired lock successfully");
            }
            expected << QStringLiteral("Starting heartbeat timer");
            QVERIFY(!manager->isLockedByOtherUser());
            QVERIFY(!manager->lockOwner());
            QCOMPARE(lockedSpy.count(), 0);
            QCOMPARE(ownerSpy.count(), 1);   // set to absent, which notifies as well
            QVERIFY(manager->isHeartbeatRunning());
            QVERIFY(content->isEnabled());
            QVERIFY(!banner->isVisibleTo(&form));
            QCOMPARE(row.lockedByUserId, adminId);
            QCOMPARE(DateFormatting::parseStoredDate(row.lastHeartbeat), now);
            if (rowId != 0)
                QCOMPARE(row.id, rowId);
            // A refresh keeps the time the lock was taken; an insert or a take-over starts it now.
            QCOMPARE(DateFormatting::parseStoredDate(row.lockedAt),
                     DateFormatting::parseStoredDate(outcome == u"refreshed" ? lockedAt : nowText));
        }
        QCOMPARE(lockLines(capture), expected);
    }

    void writesOnlyTextValues()
    {
        const qint64 document = m_nextDocument;
        QSet<QString> methods;
        // Every lock body the manager sent since the log was last cleared.
        const auto checkSentBodies = [&methods] {
            for (const QJsonValue &entry : DevBackend::requestLog()) {
                const QJsonObject request = entry.toObject();
                const QString method = request.value(QStringLiteral("method")).toString();
                if (request.value(QStringLiteral("path")).toString() != u"/rest/v1/document_locks"
                    || (method != u"POST" && method != u"PATCH"))
                    continue;
                methods.insert(method);
                const QJsonObject body =
                    QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
                QVERIFY(!body.isEmpty());
                for (auto it = body.begin(); it != body.end(); ++it) {
                    const QString value = it.value().toString();
                    QVERIFY2(it.value().isString(), qPrintable(it.key()));
                    if (it.key().endsWith(u"_id"))
                        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+$")).match(value).hasMatch(),
                                 qPrintable(value));
                    if (it.key() == u"locked_at" || it.key() == u"last_heartbeat")
                        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
                                     .match(value)
                                     .hasMatch(),
                                 qPrintable(value));
                }
            }
            DevBackend::clearRequestLog();
        };

        // Insert, then heartbeats.
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(50ms);
        StdoutCapture capture;
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QTRY_VERIFY(lockLines(capture).contains(QStringLiteral("Heartbeat sent")));
        checkSentBodies();

        // Refresh of the own row.
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        checkSentBodies();

        // Take-over of a row the other editor abandoned.
        awaitTask(m_service->from(QStringLiteral("document_locks"))
                      .update(QJsonObject {{QStringLiteral("locked_by_user_id"), editorId},
                                           {QStringLiteral("last_heartbeat"), QStringLiteral("2020-01-01T00:00:00Z")}})
                      .eq(QStringLiteral("document_id"), document)
                      .executeWithoutResult());
        DevBackend::clearRequestLog();
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(lockLines(capture).contains(QStringLiteral("Took over expired lock successfully")));
        checkSentBodies();
        awaitTask(manager->releaseLock());

        QCOMPARE(methods, (QSet<QString> {QStringLiteral("POST"), QStringLiteral("PATCH")}));
    }

    void lockOwnerIsTheHolderAsEmbedded()
    {
        const qint64 document = m_nextDocument;
        const QDateTime now = fixedNow();
        seedLock(document, editorId, DateFormatting::isoTextWithFractionalSeconds(now),
                 DateFormatting::isoTextWithFractionalSeconds(now));

        // With names and a picture: the banner names the holder, the indicator loads the picture.
        updateEditor({{QStringLiteral("profile_picture"), 7}});
        auto manager = newManager(*m_admin, now);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->lockOwner());
        QCOMPARE(manager->lockOwner()->firstName, QStringLiteral("Eli"));
        QCOMPARE(manager->lockOwner()->lastName, QStringLiteral("Brook"));
        QCOMPARE(DocumentLockBanner::holderName(manager->lockOwner()), QStringLiteral("Eli Brook"));
        const DocumentLock lock = locksOf(document).at(0);
        QCOMPARE(EditingIndicator::initials(lock.lockedByUser), QStringLiteral("EB"));
        QCOMPARE(EditingIndicator::avatarUrl(lock)->toString(),
                 DevBackend::url() + QStringLiteral("/storage/v1/object/public/media/")
                     + manager->lockOwner()->profilePicture->filename);

        // Without names: "Another user". A second acquire of a locked manager notifies the owner again.
        updateEditor({{QStringLiteral("first_name"), QJsonValue::Null},
                      {QStringLiteral("last_name"), QJsonValue::Null},
                      {QStringLiteral("profile_picture"), QJsonValue::Null}});
        QSignalSpy lockedSpy(manager.get(), &DocumentLockManager::isLockedByOtherUserChanged);
        QSignalSpy ownerSpy(manager.get(), &DocumentLockManager::lockOwnerChanged);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->isLockedByOtherUser());
        QCOMPARE(lockedSpy.count(), 0);
        QCOMPARE(ownerSpy.count(), 1);
        QVERIFY(manager->lockOwner());
        QVERIFY(!manager->lockOwner()->firstName);
        QCOMPARE(DocumentLockBanner::holderName(manager->lockOwner()), QStringLiteral("Another user"));
        QCOMPARE(EditingIndicator::initials(manager->lockOwner()), QStringLiteral("?"));

        updateEditor({{QStringLiteral("first_name"), QStringLiteral("Eli")},
                      {QStringLiteral("last_name"), QStringLiteral("Brook")}});
    }

    void heartbeatKeepsTheRowAliveAndSurvivesFailures()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        const QString firstHeartbeat = locksOf(document).at(0).lastHeartbeat;

        QTRY_VERIFY(DateFormatting::parseStoredDate(locksOf(document).at(0).lastHeartbeat)
                    > DateFormatting::parseStoredDate(firstHeartbeat));

        // A failed heartbeat leaves the lock unconfirmed, not held, and the
        // loop goes on: its next pass reads the rows, finds the user's own
        // row and holds it again.
        QSignalSpy unconfirmed(manager.get(), &DocumentLockManager::isLockUnconfirmedChanged);
        DevBackend::injectFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/document_locks"), 500);
        QTRY_COMPARE(unconfirmed.count(), 1);
        QVERIFY(!manager->holdsLock());
        QVERIFY(!manager->isLockKnown());
        QTRY_VERIFY(manager->holdsLock());
        QVERIFY(!manager->isLockUnconfirmed());
        QVERIFY(manager->isLockKnown());
        const QString afterFailure = locksOf(document).at(0).lastHeartbeat;
        QTRY_VERIFY(DateFormatting::parseStoredDate(locksOf(document).at(0).lastHeartbeat)
                    > DateFormatting::parseStoredDate(afterFailure));
        QCOMPARE(locksOf(document).size(), 1);

        // Release stops the loop for good.
        awaitTask(manager->releaseLock());
        QVERIFY(!manager->isHeartbeatRunning());
    }

    // The row was taken over while the form held it (its heartbeat had stopped
    // past the expiry, the laptop asleep): the next heartbeat matches nothing,
    // and the manager learns who has the document instead of going on as if it
    // held it. It takes the lock back only once it is free.
    void lostLockIsNoticedAndTakenBackOnlyWhenFree()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        QSignalSpy lockedSpy(manager.get(), &DocumentLockManager::isLockedByOtherUserChanged);
        QSignalSpy heldSpy(manager.get(), &DocumentLockManager::holdsLockChanged);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->holdsLock());

        const QString editorsHeartbeat = DateFormatting::isoTextWithFractionalSeconds(
            QDateTime::currentDateTimeUtc().addSecs(60));
        awaitTask(m_service->from(QStringLiteral("document_locks"))
                           .update(QJsonObject {{QStringLiteral("locked_by_user_id"), editorId},
                                                {QStringLiteral("last_heartbeat"), editorsHeartbeat}})
                           .eq(QStringLiteral("document_id"), document)
                           .executeWithoutResult());
        QTRY_VERIFY(manager->isLockedByOtherUser());
        QVERIFY(!manager->holdsLock());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(manager->lockOwner());
        QCOMPARE(manager->lockOwner()->id, editorId);
        // Watching, not writing: the editor's row stays as the editor keeps it
        // through two more passes of the loop, each a reading and no write.
        DevBackend::clearRequestLog();
        QTRY_VERIFY(lockRequests(QStringLiteral("GET")) >= 2);
        QCOMPARE(lockRequests(QStringLiteral("PATCH")) + lockRequests(QStringLiteral("POST"))
                     + lockRequests(QStringLiteral("DELETE")),
                 0);
        QVERIFY(manager->isLockedByOtherUser());
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, editorId);
        QCOMPARE(DateFormatting::parseStoredDate(locksOf(document).at(0).lastHeartbeat),
                 DateFormatting::parseStoredDate(editorsHeartbeat));

        // The editor leaves: the lock is free and taken again.
        removeLocks(document);
        QTRY_VERIFY(!manager->isLockedByOtherUser());
        QVERIFY(manager->holdsLock());
        QCOMPARE(lockedSpy.count(), 2);
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        // Held, lost, held again: the form reads its row again on the last.
        QCOMPARE(heldSpy.count(), 3);
        QCOMPARE(heldSpy.at(0).at(0).toBool(), true);
        QCOMPARE(heldSpy.at(1).at(0).toBool(), false);
        QCOMPARE(heldSpy.at(2).at(0).toBool(), true);

        awaitTask(manager->releaseLock());
        QVERIFY(!manager->isHeartbeatRunning());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // A lock that could not be taken at opening does not leave the form
    // looking locked: it says so and tries again until it holds the lock.
    void failedAcquireIsUnavailableAndTriedAgain()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(1s);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->isLockUnavailable());
        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(!manager->holdsLock());
        QVERIFY(manager->isHeartbeatRunning());
        QCOMPARE(locksOf(document).size(), 0);

        QTRY_VERIFY(manager->holdsLock());
        QVERIFY(!manager->isLockUnavailable());
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        awaitTask(manager->releaseLock());
    }

    // A lock found held by another editor at the acquire is tried again on the
    // heartbeat's rhythm only by a manager told to (that of a create form
    // holding the row its insert stored, which is never opened anew), and
    // taken once it is free; otherwise it is left at that until the next
    // acquire. Either way the other editor's row is only read, and a release
    // ends the trying.
    void lockHeldByAnotherIsTriedAgainOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("triesAgain");
        QTest::newRow("tries again") << true;
        QTest::newRow("leaves it") << false;
    }

    void lockHeldByAnotherIsTriedAgainOnlyWhenAsked()
    {
        QFETCH(bool, triesAgain);
        const qint64 document = m_nextDocument;
        const QString live = liveHeartbeat();
        seedLock(document, editorId, live, live);
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        manager->setTriesAgainWhileLocked(triesAgain);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->isLockedByOtherUser());
        QCOMPARE(manager->isHeartbeatRunning(), triesAgain);
        // Tried again: readings, and nothing written over the editor's row.
        DevBackend::clearRequestLog();
        if (triesAgain) {
            QTRY_VERIFY(lockRequests(QStringLiteral("GET")) >= 2);
            QCOMPARE(lockRequests(QStringLiteral("PATCH")) + lockRequests(QStringLiteral("POST")), 0);
        }
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(DateFormatting::parseStoredDate(locksOf(document).at(0).lastHeartbeat),
                 DateFormatting::parseStoredDate(live));

        removeLocks(document);
        if (triesAgain) {
            QTRY_VERIFY(manager->holdsLock());
            QVERIFY(!manager->isLockedByOtherUser());
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        } else {
            // Nothing to wait for but the absence of passes: several heartbeats' worth.
            DevBackend::clearRequestLog();
            QTest::qWait(600);
            QVERIFY(manager->isLockedByOtherUser());
            QCOMPARE(lockRequests(QStringLiteral("GET")), 0);
            QCOMPARE(locksOf(document).size(), 0);
        }
        awaitTask(manager->releaseLock());
        QVERIFY(!manager->isHeartbeatRunning());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // A pass of that trying takes the lock just as its form goes: the release
    // finds the document still another's and deletes nothing, so the row the
    // pass inserted is given back once it is in, not left to expire; also when
    // the form has let go of its manager meanwhile (it is gone with the form).
    void lockTakenByATryAsItsFormGoesIsGivenBack_data()
    {
        QTest::addColumn<bool>("managerGoes");
        QTest::newRow("manager kept") << false;
        QTest::newRow("manager gone with its form") << true;
    }

    void lockTakenByATryAsItsFormGoesIsGivenBack()
    {
        QFETCH(bool, managerGoes);
        const qint64 document = m_nextDocument;
        auto manager = waitingForTheEditor(*m_admin, document);
        QVERIFY(manager->isLockedByOtherUser());

        const auto release = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/document_locks"));
        removeLocks(document);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        StdoutCapture capture;
        awaitTask(manager->releaseLock());
        QVERIFY(lockLines(capture).contains(QStringLiteral("Release skipped — locked by another user")));
        const std::weak_ptr<DocumentLockManager> watched = manager;
        if (managerGoes)
            manager.reset();
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY(lockLines(capture).contains(QStringLiteral("Lock released successfully")));
        QCOMPARE(locksOf(document).size(), 0);
        if (managerGoes) {
            // Kept only until that pass was over.
            QTRY_VERIFY(watched.expired());
            return;
        }
        QVERIFY(!manager->isHeartbeatRunning());
        QVERIFY(!manager->holdsLock());
    }

    // A pass of that trying finds the document free and inserts the lock row,
    // which is carried out while its answer is lost: the only row is the
    // user's own. The rows are read again at once, not a heartbeat later, and
    // the lock is held; a form that goes meanwhile gives the row back, and
    // rows that cannot be read say only that the lock could not be checked.
    // When that insert lands only after the second reading found no row, the
    // second insert meets it: the rows are read once more at once, and the
    // lock is held, not said to be out of reach while the only row is the
    // user's own. When the second reading finds that another editor took the
    // document meanwhile, this user holds no row (a document has one): the
    // form's release later leaves alone the row the same user took in another
    // window once the document was free again.
    // The heartbeat is made an hour long during the pass, so whatever follows
    // is that pass's doing.
    void insertOfATryWhoseAnswerIsLostLeavesNoStaleLock_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("rows read again at once") << QStringLiteral("held");
        QTest::newRow("insert lands after the rows were read again") << QStringLiteral("lands late");
        QTest::newRow("document taken by another before the rows are read again") << QStringLiteral("taken meanwhile");
        QTest::newRow("form goes as the rows are read again") << QStringLiteral("goes while reading");
        QTest::newRow("form goes before the answer is lost") << QStringLiteral("goes while inserting");
        QTest::newRow("rows cannot be read again") << QStringLiteral("unread");
    }

    void insertOfATryWhoseAnswerIsLostLeavesNoStaleLock()
    {
        QFETCH(QString, then);
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        // The admin's session, through a proxy that loses answers.
        FaultProxy proxy{QUrl(DevBackend::url())};
        const std::unique_ptr<BackendClient> client = adminThrough(proxy);
        QVERIFY(awaitTask(client->auth().session()).user.email == u"admin@example.com");

        const qint64 document = m_nextDocument;
        auto manager = waitingForTheEditor(*client, document);
        QVERIFY(manager->isLockedByOtherUser());

        // The next pass's reading waits in the proxy while the editor lets go.
        proxy.hold("GET", locks, false);
        QTRY_COMPARE(proxy.heldCount(), 1);
        manager->setHeartbeatInterval(1h);
        removeLocks(document);
        // The insert is carried out; its answer is lost at once, or only after the form went.
        // Landing late, it waits in the proxy, and the second insert in the gateway, until let go.
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        if (then == u"lands late") {
            proxy.hold("POST", locks, true);
            DevBackend::holdRequests(QStringLiteral("POST"), locks);
        } else {
            proxy.dropAnswer("POST", locks, 1, then == u"goes while inserting" ? 1500ms : 0ms);
        }
        if (then == u"goes while reading" || then == u"taken meanwhile")
            proxy.hold("GET", locks, false);
        if (then == u"unread")
            proxy.answerWith("GET", locks,
                             "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                             "Content-Length: 2\r\n\r\n{}");
        StdoutCapture capture;
        // The held reading is counted already: what follows it is read again at once.
        const int readings = proxy.requestCount("GET", locks);
        proxy.release("GET", locks);

        if (then == u"held") {
            QTRY_VERIFY(manager->holdsLock());
            QVERIFY(!manager->isLockedByOtherUser());
            QVERIFY(!manager->isLockUnavailable());
            QVERIFY(!manager->lockOwner());
            QCOMPARE(proxy.requestCount("GET", locks) - readings, 1);
            // Found as the user's own and refreshed, not inserted twice.
            QCOMPARE(proxy.requestCount("POST", locks), 1);
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            return;
        }
        if (then == u"lands late") {
            QTRY_COMPARE(DevBackend::heldRequests(), 1);
            proxy.release("POST", locks);
            QTRY_COMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY(manager->holdsLock());
            QVERIFY(!manager->isLockUnavailable());
            QVERIFY(!manager->isLockedByOtherUser());
            QVERIFY(!manager->lockOwner());
            // Both answers failed (the first lost, the second a collision), and the rows were read twice more.
            QCOMPARE(lockLines(capture).filter(QStringLiteral("ERROR acquiring lock")).size(), 2);
            QCOMPARE(proxy.requestCount("GET", locks) - readings, 2);
            QCOMPARE(proxy.requestCount("POST", locks), 2);
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            return;
        }
        if (then == u"taken meanwhile") {
            QTRY_COMPARE(proxy.heldCount(), 1);
            QTRY_COMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            removeLocks(document);
            seedLock(document, editorId, liveHeartbeat(), liveHeartbeat());
            // The manager said the editor held it before the pass as well: the pass's end tells.
            QSignalSpy passEnded(manager.get(), &DocumentLockManager::readingEnded);
            proxy.release("GET", locks);
            QTRY_COMPARE(passEnded.count(), 1);
            QVERIFY(manager->isLockedByOtherUser());
            QVERIFY(!manager->holdsLock());
            QCOMPARE(manager->lockOwner()->id, editorId);
            QCOMPARE(proxy.requestCount("POST", locks), 1);
            // The editor lets go, and the same user opens the document in another window.
            removeLocks(document);
            auto elsewhere = newManager(*m_admin);
            awaitTask(elsewhere->acquireLock(website, QStringLiteral("post"), document, adminId));
            QVERIFY(elsewhere->holdsLock());
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            QVERIFY(elsewhere->holdsLock());
            awaitTask(elsewhere->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            return;
        }
        if (then == u"unread") {
            QTRY_VERIFY(manager->isLockUnavailable());
            QVERIFY(manager->isLockUnchecked());
            QVERIFY(!manager->isLockedByOtherUser());
            QVERIFY(!manager->holdsLock());
            QCOMPARE(locksOf(document).size(), 1);
            // The release is not skipped, and takes only the user's own row.
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            return;
        }

        // The form goes: its release stops the trying and takes the row, also
        // while its manager outlives it (it keeps the pass until answered).
        const std::weak_ptr<DocumentLockManager> watched = manager;
        if (then == u"goes while reading") {
            QTRY_COMPARE(proxy.heldCount(), 1);
            QCOMPARE(locksOf(document).size(), 1);
            // The insert's answer is known to be lost: the release deletes at once.
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            manager.reset();
            proxy.release("GET", locks);
        } else {
            QTRY_COMPARE(proxy.requestCount("POST", locks), 1);
            QTRY_COMPARE(locksOf(document).size(), 1);
            awaitTask(manager->releaseLock());
            manager.reset();
        }
        QTRY_VERIFY(watched.expired());
        QVERIFY(lockLines(capture).contains(QStringLiteral("Lock released successfully")));
        QCOMPARE(locksOf(document).size(), 0);
    }

    // A pass of that trying finds the document free, but its insert meets a
    // row the other editor inserted meanwhile: the rows are read again at
    // once, and the form goes on saying who has the document rather than
    // that the lock could not be taken.
    void insertOfATryThatCollidesReadsTheRowsAgainAtOnce()
    {
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        const qint64 document = m_nextDocument;
        auto manager = waitingForTheEditor(*m_admin, document);
        QVERIFY(manager->isLockedByOtherUser());

        // The next pass reads the rows as the editor lets go; its insert waits
        // while the editor takes the document again.
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("GET"), locks);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        manager->setHeartbeatInterval(1h);
        removeLocks(document);
        DevBackend::holdRequests(QStringLiteral("POST"), locks);
        QSignalSpy lockedSpy(manager.get(), &DocumentLockManager::isLockedByOtherUserChanged);
        QSignalSpy unavailableSpy(manager.get(), &DocumentLockManager::isLockUnavailableChanged);
        QSignalSpy passEnded(manager.get(), &DocumentLockManager::readingEnded);
        DevBackend::clearRequestLog();
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        seedLock(document, editorId, liveHeartbeat(), liveHeartbeat());
        DevBackend::releaseHeldRequests();

        // One pass: the held reading, the insert refused, and a reading at once that finds the editor's lock.
        QTRY_COMPARE(passEnded.count(), 1);
        QCOMPARE(lockRequests(QStringLiteral("GET")), 2);
        QVERIFY(manager->isLockedByOtherUser());
        QVERIFY(lockedSpy.isEmpty());
        QVERIFY(unavailableSpy.isEmpty());
        QVERIFY(manager->lockOwner());
        QCOMPARE(manager->lockOwner()->id, editorId);
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, editorId);
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 1);
    }

    // While the lock rows cannot be read, another user's lock read before is
    // no longer said to be held now: the lock could not be checked, and it is
    // tried again. Once they can be read, what they show stands again. Both
    // for a create form waiting for its row and for a form whose held lock
    // was taken over.
    void unreadableLockRowsAreNotTakenForTheLastHolder_data()
    {
        QTest::addColumn<bool>("lostItsLock");
        QTest::newRow("waiting for another's lock") << false;
        QTest::newRow("lock taken over by another") << true;
    }

    void unreadableLockRowsAreNotTakenForTheLastHolder()
    {
        QFETCH(bool, lostItsLock);
        const qint64 document = m_nextDocument;
        const QString live = liveHeartbeat();
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        if (lostItsLock) {
            awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
            awaitTask(m_service->from(QStringLiteral("document_locks"))
                          .update(QJsonObject {{QStringLiteral("locked_by_user_id"), editorId},
                                               {QStringLiteral("last_heartbeat"), live}})
                          .eq(QStringLiteral("document_id"), document)
                          .executeWithoutResult());
            QTRY_VERIFY(manager->isLockedByOtherUser());
        } else {
            seedLock(document, editorId, live, live);
            manager->setTriesAgainWhileLocked(true);
            awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        }
        QWidget form;
        auto *content = new QWidget(&form);
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), &form, content);
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));

        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 500);
        QTRY_VERIFY(manager->isLockUnchecked());
        QVERIFY(manager->isLockUnavailable());
        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(!manager->holdsLock());
        QCOMPARE(banner->text(), QStringLiteral("This document's edit lock could not be checked; saving waits until "
                                                "this form holds it. Trying again…"));
        QVERIFY(banner->isVisibleTo(&form));
        QVERIFY(!content->isEnabled());

        QTRY_VERIFY(manager->isLockedByOtherUser());
        QVERIFY(!manager->isLockUnchecked());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(manager->lockOwner());
        QCOMPARE(manager->lockOwner()->id, editorId);
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        QVERIFY(!content->isEnabled());
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(DateFormatting::parseStoredDate(locksOf(document).at(0).lastHeartbeat),
                 DateFormatting::parseStoredDate(live));
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 1);
    }

    // The user's own row is found, but the refresh changes none (removed since
    // it was read, or refused by row security): the lock is not held, and it
    // is tried again on the heartbeat's rhythm.
    void ownRowThatTheRefreshMissesIsNotHeld()
    {
        const qint64 document = m_nextDocument;
        const QString recent = DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc().addSecs(-10));
        seedLock(document, adminId, recent, recent);
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(1s);
        QSignalSpy holds(manager.get(), &DocumentLockManager::holdsLockChanged);
        DevBackend::injectFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/document_locks"), 200);
        StdoutCapture capture;
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(DevBackend::unusedFaults().isEmpty());
        QVERIFY(!manager->holdsLock());
        QVERIFY(holds.isEmpty());
        QVERIFY(manager->isLockUnavailable());
        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(lockLines(capture).contains(QStringLiteral("Own lock was not refreshed: no row changed")));

        QTRY_VERIFY(manager->holdsLock());
        QVERIFY(!manager->isLockUnavailable());
        QCOMPARE(locksOf(document).size(), 1);
        awaitTask(manager->releaseLock());
    }

    // A heartbeat fails while the network is away; meanwhile the row expires
    // and is taken by another editor, or given up. Until a reading tells, the
    // lock is not held, and the banner says it could not be checked; a save's
    // confirmLock reads the rows at once and follows them. A reading that
    // still fails leaves it unconfirmed, and its release still gives back the
    // row, which may be the user's own.
    void lockWhoseHeartbeatFailedIsConfirmedByReading_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("then");
        QTest::newRow("taken by another editor") << QStringLiteral("taken") << QStringLiteral("other");
        QTest::newRow("given up, free") << QStringLiteral("free") << QStringLiteral("held");
        QTest::newRow("still the user's own") << QStringLiteral("kept") << QStringLiteral("held");
        QTest::newRow("rows still unreadable") << QStringLiteral("kept") << QStringLiteral("unconfirmed");
    }

    void lockWhoseHeartbeatFailedIsConfirmedByReading()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, then);
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QWidget form;
        auto *content = new QWidget(&form);
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), &form, content);
        QVERIFY(!banner->isVisibleTo(&form));

        DevBackend::injectFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/document_locks"), 503);
        // No pass after the failing one: what follows is the save's doing.
        manager->setHeartbeatInterval(1h);
        QTRY_VERIFY(manager->isLockUnconfirmed());
        QVERIFY(!manager->holdsLock());
        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(banner->isVisibleTo(&form));
        QCOMPARE(banner->text(), QStringLiteral("This document's edit lock could not be checked; saving waits until "
                                                "this form holds it. Trying again…"));
        // Typing goes on; only saving waits.
        QVERIFY(content->isEnabled());

        const QString live = liveHeartbeat();
        if (meanwhile == u"taken")
            awaitTask(m_service->from(QStringLiteral("document_locks"))
                          .update(QJsonObject {{QStringLiteral("locked_by_user_id"), editorId},
                                               {QStringLiteral("last_heartbeat"), live}})
                          .eq(QStringLiteral("document_id"), document)
                          .executeWithoutResult());
        if (meanwhile == u"free")
            removeLocks(document);
        if (then == u"unconfirmed")
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503);
        DevBackend::clearRequestLog();
        awaitTask(manager->confirmLock());
        QCOMPARE(lockRequests(QStringLiteral("GET")), 1);

        if (then == u"other") {
            QVERIFY(manager->isLockedByOtherUser());
            QVERIFY(!manager->isLockUnconfirmed());
            QCOMPARE(manager->lockOwner()->id, editorId);
            QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
            QVERIFY(!content->isEnabled());
            QCOMPARE(lockRequests(QStringLiteral("PATCH")) + lockRequests(QStringLiteral("POST")), 0);
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, editorId);
            return;
        }
        if (then == u"held") {
            QVERIFY(manager->holdsLock());
            QVERIFY(!manager->isLockUnconfirmed());
            QVERIFY(!banner->isVisibleTo(&form));
            QCOMPARE(locksOf(document).size(), 1);
            QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
            // The heartbeat's rhythm goes on from here.
            QVERIFY(manager->isHeartbeatRunning());
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(document).size(), 0);
            return;
        }
        QVERIFY(manager->isLockUnconfirmed());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(!manager->holdsLock());
        QVERIFY(content->isEnabled());
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // A save waits for the first reading of the lock rows while it is out,
    // and takes what it found; a wait that runs out knows nothing.
    void confirmLockWaitsForTheReadingOut_data()
    {
        QTest::addColumn<bool>("otherHolds");
        QTest::addColumn<bool>("answers");
        QTest::newRow("another editor's lock") << true << true;
        QTest::newRow("free") << false << true;
        QTest::newRow("no answer in time") << false << false;
    }

    void confirmLockWaitsForTheReadingOut()
    {
        QFETCH(bool, otherHolds);
        QFETCH(bool, answers);
        const qint64 document = m_nextDocument;
        const QString live = liveHeartbeat();
        if (otherHolds)
            seedLock(document, editorId, live, live);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
        auto manager = newManager(*m_admin);
        QCoro::Task<void> acquiring = manager->acquireLock(website, QStringLiteral("post"), document, adminId);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QVERIFY(!manager->isLockKnown());
        if (!answers)
            m_admin->setRequestTimeout(300ms);
        const auto timeoutBack = qScopeGuard([this] { m_admin->setRequestTimeout(30s); });
        const auto confirmed = std::make_shared<bool>(false);
        QCoro::Task<void> confirming = [](std::shared_ptr<DocumentLockManager> manager,
                                          std::shared_ptr<bool> confirmed) -> QCoro::Task<void> {
            co_await manager->confirmLock();
            *confirmed = true;
        }(manager, confirmed);
        if (answers) {
            // Still waiting while the reading is out.
            QCoreApplication::processEvents();
            QVERIFY(!*confirmed);
            QCOMPARE(DevBackend::heldRequests(), 1);
            DevBackend::releaseHeldRequests();
        }
        QTRY_VERIFY(*confirmed);
        if (!answers) {
            QVERIFY(!manager->isLockKnown());
            DevBackend::releaseHeldRequests();
            awaitTask(std::move(acquiring));
            awaitTask(manager->releaseLock());
            return;
        }
        QCOMPARE(manager->isLockedByOtherUser(), otherHolds);
        QCOMPARE(manager->holdsLock(), !otherHolds);
        awaitTask(std::move(acquiring));
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), otherHolds ? 1 : 0);
    }

    // A manager that never wrote a lock row sends no delete: the same user may
    // hold the document on another computer, whose row the delete would take.
    // Here the first computer's create form waited for another editor's lock
    // and then could not read the rows; the other editor left, and the user
    // took the document on a second computer.
    void releaseLeavesTheRowOfTheUsersOtherComputer()
    {
        const qint64 document = m_nextDocument;
        auto waiting = waitingForTheEditor(*m_admin, document);
        QVERIFY(waiting->isLockedByOtherUser());
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503);
        waiting->setHeartbeatInterval(1h);
        QTRY_VERIFY(waiting->isLockUnchecked());
        QVERIFY(!waiting->isLockedByOtherUser());

        removeLocks(document);
        auto elsewhere = newManager(*m_adminElsewhere);
        awaitTask(elsewhere->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(elsewhere->holdsLock());

        DevBackend::clearRequestLog();
        awaitTask(waiting->releaseLock());
        QCOMPARE(lockRequests(QStringLiteral("DELETE")), 0);
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        awaitTask(elsewhere->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // However often an insert meets a row, one acquire or heartbeat pass reads
    // the rows at most three times: the first reading and two at once after
    // it (after a lost answer, then after a collision with what that answer
    // may have stored). Here every insert is refused as a second row while
    // none can be read.
    void readingsOfOnePassAreBounded_data()
    {
        QTest::addColumn<bool>("heartbeatPass");
        QTest::newRow("acquire") << false;
        QTest::newRow("heartbeat pass") << true;
    }

    void readingsOfOnePassAreBounded()
    {
        QFETCH(bool, heartbeatPass);
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        FaultProxy proxy{QUrl(DevBackend::url())};
        const std::unique_ptr<BackendClient> client = adminThrough(proxy);
        QVERIFY(awaitTask(client->auth().session()).user.email == u"admin@example.com");
        const qint64 document = m_nextDocument;
        auto manager = heartbeatPass ? waitingForTheEditor(*client, document) : newManager(*client);
        const auto letGo = qScopeGuard([&proxy] { proxy.release("GET", QStringLiteral("/rest/v1/document_locks")); });
        if (heartbeatPass) {
            QVERIFY(manager->isLockedByOtherUser());
            proxy.hold("GET", locks, false);
            QTRY_COMPARE(proxy.heldCount(), 1);
            manager->setHeartbeatInterval(1h);
            removeLocks(document);
        }
        // The first insert's answer is lost, and every insert is refused: one
        // more than the pass may send.
        proxy.dropAnswer("POST", locks, 1, 0ms);
        DevBackend::injectFault(QStringLiteral("POST"), locks, 409, 4);
        DevBackend::clearRequestLog();
        if (heartbeatPass)
            proxy.release("GET", locks);
        else
            awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QTRY_VERIFY(manager->isLockUnavailable());
        QCOMPARE(lockRequests(QStringLiteral("GET")), 3);
        QCOMPARE(lockRequests(QStringLiteral("POST")), 3);
        QVERIFY(!manager->holdsLock());
        QCOMPARE(locksOf(document).size(), 0);
        awaitTask(manager->releaseLock());
    }

    void releaseDeletesOnlyTheUsersOwnRow()
    {
        const qint64 document = m_nextDocument;
        const QDateTime now = fixedNow();
        const QString nowText = DateFormatting::isoTextWithFractionalSeconds(now);
        StdoutCapture capture;

        // Never asked to acquire (a form creating a new row): nothing is sent.
        auto fresh = newManager(*m_admin);
        awaitTask(fresh->releaseLock());

        // Found locked by another user: that user's row stays.
        seedLock(document, editorId, nowText, nowText);
        auto locked = newManager(*m_admin, now);
        awaitTask(locked->acquireLock(website, QStringLiteral("post"), document, adminId));
        awaitTask(locked->releaseLock());
        QCOMPARE(locksOf(document).size(), 1);

        // A failed acquire wrote no row: nothing is deleted.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 500);
        auto failed = newManager(*m_admin, now);
        awaitTask(failed->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(!failed->isLockedByOtherUser());
        awaitTask(failed->releaseLock());
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, editorId);

        // A held lock is given back, filtered by the holder.
        const qint64 own = ++m_nextDocument;
        auto holding = newManager(*m_admin, now);
        awaitTask(holding->acquireLock(website, QStringLiteral("post"), own, adminId));
        awaitTask(holding->releaseLock());
        QCOMPARE(locksOf(own).size(), 0);

        const QStringList lines = lockLines(capture);
        QCOMPARE(lines.first(), QStringLiteral("Release skipped — no lock parameters set"));
        QVERIFY(lines.contains(QStringLiteral("Release skipped — locked by another user")));
        QVERIFY(lines.filter(QStringLiteral("ERROR acquiring lock: ")).size() == 1);
        QVERIFY(lines.contains(QStringLiteral("Release skipped — this form holds no lock row")));
        QCOMPARE(lines.count(QStringLiteral("Releasing lock: type=post, docId=%1, userId=1").arg(own)), 1);
        QCOMPARE(lines.last(), QStringLiteral("Lock released successfully"));

        int deletes = 0;
        for (const QJsonValue &entry : DevBackend::requestLog())
            deletes += entry.toObject().value(QStringLiteral("method")).toString() == u"DELETE";
        QCOMPARE(deletes, 1);
    }

    void releaseOfAHeldLockRemovesTheRow()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QCOMPARE(locksOf(document).size(), 1);

        StdoutCapture capture;
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
        QVERIFY(!manager->isHeartbeatRunning());
        QCOMPARE(lockLines(capture),
                 (QStringList {QStringLiteral("Releasing lock: type=post, docId=%1, userId=1").arg(document),
                               QStringLiteral("Lock released successfully")}));

        // A failed delete is logged; the other editor can take the row over once it expires.
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/document_locks"), 503);
        awaitTask(manager->releaseLock());
        QCOMPARE(lockLines(capture).filter(QStringLiteral("ERROR releasing lock: ")).size(), 1);
        QCOMPARE(locksOf(document).size(), 1);
    }

    void releaseOutlivesTheForm()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        std::weak_ptr<DocumentLockManager> watch = manager;

        StdoutCapture capture;
        // The delete is answered only after the form and its last owner of the manager are gone.
        DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/document_locks"), 0, 1, 300);
        auto form = std::make_unique<LockedForm>(std::move(manager));
        form.reset();
        QVERIFY(!watch.expired());

        QTRY_VERIFY(watch.expired());
        QCOMPARE(DevBackend::unusedFaults(), QStringList());   // the delete was the delayed one
        QCOMPARE(locksOf(document).size(), 0);
        QCOMPARE(lockLines(capture).last(), QStringLiteral("Lock released successfully"));
    }

    // The same document opened again while the form that left it is still releasing.
    void reopeningWaitsForTheLeavingFormsRelease()
    {
        const qint64 document = m_nextDocument;
        auto leaving = newManager(*m_admin);
        awaitTask(leaving->acquireLock(website, QStringLiteral("post"), document, adminId));
        std::weak_ptr<DocumentLockManager> watch = leaving;

        DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/document_locks"), 0, 1, 300);
        auto form = std::make_unique<LockedForm>(std::move(leaving));
        form.reset();
        auto reopened = newManager(*m_admin);
        awaitTask(reopened->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(watch.expired());
        QVERIFY(reopened->isHeartbeatRunning());
        const QList<DocumentLock> rows = locksOf(document);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().lockedByUserId, adminId);

        // The leaving form starts its release while the new one is reading the rows.
        DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/document_locks"), 0, 1, 300);
        auto next = newManager(*m_admin);
        QCoro::Task<void> acquiring = next->acquireLock(website, QStringLiteral("post"), document, adminId);
        watch = reopened;
        reopened->releaseLock();
        reopened.reset();
        awaitTask(std::move(acquiring));
        QVERIFY(watch.expired());
        QVERIFY(next->isHeartbeatRunning());
        QCOMPARE(locksOf(document).size(), 1);
        awaitTask(next->releaseLock());
    }

    void simultaneousTakeOversLeaveOneHolder()
    {
        // A third editor who may lock the website's documents too.
        constexpr qint64 userId = 3;
        awaitTask(m_service->from(QStringLiteral("website_permissions"))
                      .update(QJsonObject {{QStringLiteral("permission_type"), QStringLiteral("admin")}})
                      .eq(QStringLiteral("user_id"), userId)
                      .eq(QStringLiteral("website_id"), website)
                      .executeWithoutResult());
        auto userClient = signedInClient(QStringLiteral("user@example.com"));

        const qint64 document = m_nextDocument;
        const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-3600);
        seedLock(document, editorId, DateFormatting::isoTextWithFractionalSeconds(abandoned),
                 DateFormatting::isoTextWithFractionalSeconds(abandoned));

        // Both read the abandoned row before either writes: whichever take-over
        // reaches the gateway first is held there until the other one was carried out.
        auto admin = newManager(*m_admin);
        auto user = newManager(*userClient);
        DevBackend::clearRequestLog();
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/document_locks"));
        QCoro::Task<void> first = admin->acquireLock(website, QStringLiteral("post"), document, adminId);
        QCoro::Task<void> second = user->acquireLock(website, QStringLiteral("post"), document, userId);
        const auto takeOvers = [] {
            int count = 0;
            for (const QJsonValue &entry : DevBackend::requestLog())
                count += entry[QLatin1String("method")].toString() == u"PATCH";
            return count;
        };
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QTRY_COMPARE(takeOvers(), 1);
        DevBackend::releaseHeldRequests();
        awaitTask(std::move(first));
        awaitTask(std::move(second));

        const QList<DocumentLock> rows = locksOf(document);
        QCOMPARE(rows.size(), 1);
        const qint64 holder = rows.first().lockedByUserId;
        QVERIFY(holder == adminId || holder == userId);
        DocumentLockManager *winner = holder == adminId ? admin.get() : user.get();
        DocumentLockManager *loser = holder == adminId ? user.get() : admin.get();
        QVERIFY(!winner->isLockedByOtherUser());
        QVERIFY(winner->isHeartbeatRunning());
        // The slower one got no row back and sees the lock as held by the winner.
        QVERIFY(loser->isLockedByOtherUser());
        QVERIFY(!loser->isHeartbeatRunning());
        QVERIFY(loser->lockOwner());
        QCOMPARE(loser->lockOwner()->id, holder);
        awaitTask(winner->releaseLock());
    }

    // The abandoned row is given back between the read and the take-over: the
    // take-over matches nothing, and the document, free now, is locked at
    // once rather than shown as held by nobody.
    void expiredLockRemovedDuringTheTakeOverIsTakenAfresh()
    {
        const qint64 document = m_nextDocument;
        const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-3600);
        seedLock(document, editorId, DateFormatting::isoTextWithFractionalSeconds(abandoned),
                 DateFormatting::isoTextWithFractionalSeconds(abandoned));
        auto manager = newManager(*m_admin);
        // The heartbeat would take the lock later anyway; this is about the first acquire.
        manager->setHeartbeatInterval(1h);
        // The gateway holds the take-over while the row goes, then carries it out.
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/document_locks"));
        StdoutCapture capture;
        QCoro::Task<void> acquire = manager->acquireLock(website, QStringLiteral("post"), document, adminId);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        removeLocks(document);
        DevBackend::releaseHeldRequests();
        awaitTask(std::move(acquire));

        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(!manager->lockOwner());
        QVERIFY(manager->holdsLock());
        QVERIFY(manager->isHeartbeatRunning());
        const QList<DocumentLock> rows = locksOf(document);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().lockedByUserId, adminId);
        QVERIFY(lockLines(capture).contains(QStringLiteral("Expired lock was removed meanwhile, trying again...")));
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
    }

    void lateAnswersReachNoDestroyedManager()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 0, 1, 300);
        QCoro::Task<void> acquire = manager->acquireLock(website, QStringLiteral("post"), document, adminId);
        manager.reset();
        // The coroutine resumes with the answer and must not touch the manager (ASan builds catch it).
        awaitTask(std::move(acquire));
        QCOMPARE(DevBackend::unusedFaults(), QStringList());
        QCOMPARE(locksOf(document).size(), 0);
    }

    void secondAcquireReplacesTheHeartbeatOnlyWhenItSucceeds()
    {
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QPointer<BoottimeTimer> first = manager->findChild<BoottimeTimer *>();
        QVERIFY(first && first->isActive());

        // A failing acquire leaves the running heartbeat alone.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 500);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(first && first->isActive());

        // So does one that finds another user's live lock (the row was taken meanwhile).
        awaitTask(m_service->from(QStringLiteral("document_locks"))
                           .update(QJsonObject {{QStringLiteral("locked_by_user_id"), editorId}})
                           .eq(QStringLiteral("document_id"), document)
                           .executeWithoutResult());
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->isLockedByOtherUser());
        QVERIFY(first && first->isActive());

        // A successful one stops the first loop before starting its own.
        awaitTask(m_service->from(QStringLiteral("document_locks"))
                           .update(QJsonObject {{QStringLiteral("locked_by_user_id"), adminId}})
                           .eq(QStringLiteral("document_id"), document)
                           .executeWithoutResult());
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(!manager->isLockedByOtherUser());
        QVERIFY(manager->isHeartbeatRunning());
        QTRY_VERIFY(!first);
        QCOMPARE(manager->findChildren<BoottimeTimer *>().size(), 1);
    }
    // A pass of the heartbeat reads the lock rows (after a failed heartbeat,
    // or an acquire that failed) and its reading is slow. Meanwhile the lock
    // is let go and taken afresh (the form shown again), or taken again while
    // the heartbeat runs (its user signing in again after the server ended
    // the session). Then that old reading fails: it tells nothing of the new
    // lock, which stays held, its form editable and without a banner, while
    // the new heartbeat keeps the row alive. Where the new heartbeat beats,
    // its request waits in the gateway until the old reading was answered:
    // no answer of its own clears what that reading might have marked.
    void aPassFromBeforeNeverMarksAFreshLockUnavailable_data()
    {
        QTest::addColumn<bool>("heartbeatFailed");   // else the first acquire failed
        QTest::addColumn<bool>("released");          // let go before it is taken afresh
        QTest::addColumn<bool>("beating");           // the new heartbeat beats meanwhile
        for (const bool heartbeatFailed : {true, false}) {
            for (const bool released : {true, false}) {
                QTest::addRow("%s, %s", heartbeatFailed ? "after a failed heartbeat" : "after a failed acquire",
                              released ? "the form shown again" : "signed in again")
                    << heartbeatFailed << released << false;
            }
        }
        QTest::newRow("the form shown again, its heartbeat beating") << true << true << true;
        QTest::newRow("signed in again, its heartbeat beating") << true << false << true;
    }

    void aPassFromBeforeNeverMarksAFreshLockUnavailable()
    {
        QFETCH(bool, heartbeatFailed);
        QFETCH(bool, released);
        QFETCH(bool, beating);
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        if (!heartbeatFailed)
            DevBackend::injectFault(QStringLiteral("GET"), locks, 503);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QCOMPARE(manager->holdsLock(), heartbeatFailed);
        QWidget form;
        auto *content = new QWidget(&form);
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), &form, content);

        // The next pass's reading waits in the gateway, then fails.
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("GET"), locks, 1, 503);
        if (heartbeatFailed)
            DevBackend::injectFault(QStringLiteral("PATCH"), locks, 503);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QVERIFY(!manager->holdsLock());
        QVERIFY(banner->isVisibleTo(&form));

        manager->setHeartbeatInterval(beating ? 100ms : 1h);
        if (released)
            awaitTask(manager->releaseLock());
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->holdsLock());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY(!banner->isVisibleTo(&form));
        if (beating) {
            // A heartbeat of the new lock is on its way and waits in the gateway.
            DevBackend::holdRequests(QStringLiteral("PATCH"), locks);
            QTRY_COMPARE(DevBackend::heldRequests(), 2);
        }

        StdoutCapture capture;
        const auto freshLockStands = [&] {
            QVERIFY2(!manager->isLockUnavailable(), qPrintable(banner->text()));
            QVERIFY(manager->holdsLock());
            QVERIFY(!manager->isLockedByOtherUser());
            QVERIFY(!manager->isLockUnconfirmed());
            QVERIFY(!banner->isVisibleTo(&form));
            QVERIFY(content->isEnabled());
            QVERIFY(manager->isHeartbeatRunning());
        };
        DevBackend::releaseHeldRequests(QStringLiteral("GET"));
        QTRY_COMPARE(lockLines(capture).filter(QStringLiteral("ERROR acquiring lock")).size(), 1);
        freshLockStands();
        if (QTest::currentTestFailed())
            return;
        if (beating) {
            QCOMPARE(lockLines(capture).filter(QStringLiteral("Heartbeat sent")).size(), 0);
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY(lockLines(capture).filter(QStringLiteral("Heartbeat sent")).size() >= 2);
            freshLockStands();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // A heartbeat of a held lock is slow to answer. Meanwhile the lock is let
    // go and taken afresh (the form shown again), or taken again while the
    // heartbeat runs (its user signing in again). Then the old heartbeat
    // fails, or finds no row of this user (as when its update reached the
    // rows between the release and the new insert): it tells nothing of the
    // new lock, which stays held and confirmed, its form editable, and is
    // never marked otherwise meanwhile.
    void aHeartbeatFromBeforeLeavesAFreshLockHeld_data()
    {
        QTest::addColumn<bool>("released");   // let go before it is taken afresh
        QTest::addColumn<int>("answer");      // of the old heartbeat: 503, or 200 with no row
        for (const bool released : {true, false}) {
            const char *how = released ? "the form shown again" : "signed in again";
            QTest::addRow("%s, the old heartbeat fails", how) << released << 503;
            QTest::addRow("%s, the old heartbeat finds no row", how) << released << 200;
        }
    }

    void aHeartbeatFromBeforeLeavesAFreshLockHeld()
    {
        QFETCH(bool, released);
        QFETCH(int, answer);
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        const qint64 document = m_nextDocument;
        auto manager = newManager(*m_admin);
        manager->setHeartbeatInterval(100ms);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->holdsLock());
        QWidget form;
        auto *content = new QWidget(&form);
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), &form, content);

        // The next heartbeat waits in the gateway, then gets `answer`.
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("PATCH"), locks, 1, answer);
        QTRY_COMPARE(DevBackend::heldRequests(), 1);

        manager->setHeartbeatInterval(1h);
        if (released)
            awaitTask(manager->releaseLock());
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), document, adminId));
        QVERIFY(manager->holdsLock());
        QVERIFY(!banner->isVisibleTo(&form));

        StdoutCapture capture;
        QSignalSpy held(manager.get(), &DocumentLockManager::holdsLockChanged);
        QSignalSpy unconfirmed(manager.get(), &DocumentLockManager::isLockUnconfirmedChanged);
        QSignalSpy unavailable(manager.get(), &DocumentLockManager::isLockUnavailableChanged);
        const auto marked = [&] { return held.size() + unconfirmed.size() + unavailable.size(); };
        DevBackend::releaseHeldRequests();
        // Until the answer was left, or it marked the lock.
        QTRY_VERIFY(marked() > 0 || lockLines(capture).filter(QStringLiteral("its answer is left")).size() == 1);
        QVERIFY2(marked() == 0, qPrintable(lockLines(capture).join(u'\n')));
        QVERIFY(manager->holdsLock());
        QVERIFY(!manager->isLockUnconfirmed());
        QVERIFY(!manager->isLockUnavailable());
        QVERIFY2(!banner->isVisibleTo(&form), qPrintable(banner->text()));
        QVERIFY(content->isEnabled());
        // The lock rows were not read for it either.
        QCOMPARE(lockLines(capture).filter(QStringLiteral("Querying existing locks")).size(), 0);
        QCOMPARE(locksOf(document).size(), 1);
        QCOMPARE(locksOf(document).at(0).lockedByUserId, adminId);
        awaitTask(manager->releaseLock());
        QCOMPARE(locksOf(document).size(), 0);
    }

    // Last: it drops every session of the backend, the fixture's clients' too.
    // After the server ended the session (the refresh refused), the lock goes
    // with the ended session's access token while that still holds; once it
    // has run out, nothing is sent and the log says the lock expires on its
    // own. Signing in again takes a held lock again.
    void lockAfterTheServerEndedTheSession()
    {
        const auto endSession = [](BackendClient &client) {
            // Only this client's session: as a sign-out elsewhere or a time limit would.
            QCOMPARE(DevBackend::request("POST", QStringLiteral("/auth/v1/logout?scope=local"),
                                         client.auth().currentSession()->accessToken)
                         .status,
                     204);
            bool refused = false;
            try {
                awaitTask(client.auth().refreshSession());
            } catch (const BackendError &) {
                refused = true;
            }
            QVERIFY(refused);
            QVERIFY(!client.auth().currentSession());
            QVERIFY(client.auth().endedSession());
        };

        // Released with the last access token.
        DevBackend::reset();
        auto client = signedInClient(QStringLiteral("admin@example.com"));
        const qint64 released = ++m_nextDocument;
        auto manager = newManager(*client);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), released, adminId));
        endSession(*client);
        {
            StdoutCapture capture;
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(released).size(), 0);
            QVERIFY(lockLines(capture).contains(QStringLiteral("Lock released successfully")));
        }

        // Its access token has run out: left to expire, and said so.
        DevBackend::reset();
        DevBackend::setAccessTokenLifetime(2);
        client = signedInClient(QStringLiteral("admin@example.com"));
        const qint64 expiring = ++m_nextDocument;
        manager = newManager(*client);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), expiring, adminId));
        endSession(*client);
        const qint64 expiresAt = client->auth().endedSession()->expiresAt;
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > expiresAt, 5000);
        {
            StdoutCapture capture;
            awaitTask(manager->releaseLock());
            QCOMPARE(locksOf(expiring).size(), 1);
            QCOMPARE(lockLines(capture).filter(QStringLiteral("released")),
                     QStringList{QStringLiteral("Lock not released: the session that took it has ended; the lock "
                                                "expires on its own")});
        }

        // The same user signs in again: the held lock is taken again. Its row
        // was gone meanwhile, so it had to be inserted afresh: the lock counts
        // as given back, and whoever follows it hears so (a form reads its row again).
        DevBackend::reset();
        client = signedInClient(QStringLiteral("admin@example.com"));
        const qint64 resumed = ++m_nextDocument;
        manager = newManager(*client);
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), resumed, adminId));
        QVERIFY(manager->holdsLock());
        endSession(*client);
        DevBackend::reset();   // the lock row gone meanwhile, and a second code allowed at once
        QSignalSpy heldSpy(manager.get(), &DocumentLockManager::holdsLockChanged);
        const QString email = QStringLiteral("admin@example.com");
        awaitTask(client->auth().signInWithOtp(email));
        awaitTask(client->auth().verifyOtp(email, DevBackend::latestCode(email)));
        QTRY_COMPARE(locksOf(resumed).size(), 1);
        QCOMPARE(locksOf(resumed).first().lockedByUserId, adminId);
        QTRY_COMPARE(heldSpy.count(), 2);
        QCOMPARE(heldSpy.at(0).at(0).toBool(), false);
        QCOMPARE(heldSpy.at(1).at(0).toBool(), true);
        QVERIFY(manager->holdsLock());
        QVERIFY(manager->isHeartbeatRunning());
        awaitTask(manager->releaseLock());
    }
};

QTEST_MAIN(TestDocumentLockManager)
#include "tst_documentlockmanager.moc"
