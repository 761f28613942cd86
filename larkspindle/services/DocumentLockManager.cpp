#include "services/DocumentLockManager.h"

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/JsonFields.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "platform/BoottimeTimer.h"
#include "services/DocumentLockDecision.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <utility>

#include <QCoro/QCoroSignal>

namespace {

const QString lockTable = QStringLiteral("document_locks");

// One diagnostics line on standard output.
void log(const QString &message)
{
    const QByteArray line = (QStringLiteral("[DocumentLock] ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Lock bodies carry every value as a JSON string: ids as decimal text.
QString idText(qint64 id)
{
    return QString::number(id);
}

// Releases still on their way, by document and holder. A form that opens a
// document its user just left (the same item chosen again, or a window that
// replaces a form) would otherwise find the old row, keep it, and then lose it
// to the old form's delete: it waits for that delete first.
class PendingReleases : public QObject
{
    Q_OBJECT
public:
    static PendingReleases &instance()
    {
        static auto *releases = new PendingReleases;
        return *releases;
    }

    static QString key(qint64 websiteId, const QString &type, qint64 documentId, qint64 userId)
    {
        return QStringLiteral("%1/%2/%3/%4").arg(websiteId).arg(type).arg(documentId).arg(userId);
    }

    void begin(const QString &key)
    {
        ++m_counts[key];
        ++m_started[key];
    }
    // How many releases of the key have begun so far.
    int started(const QString &key) const { return m_started.value(key); }
    void end(const QString &key)
    {
        if (--m_counts[key] <= 0)
            m_counts.remove(key);
        emit finished();
    }
    bool isPending(const QString &key) const { return m_counts.contains(key); }

signals:
    void finished();

private:
    QHash<QString, int> m_counts;
    QHash<QString, int> m_started;
};

} // namespace

class DocumentLockManager::ReadingOut
{
public:
    explicit ReadingOut(DocumentLockManager *manager)
        : m_manager(manager)
    {
        ++manager->m_readingsOut;
    }
    ~ReadingOut()
    {
        if (!m_manager)
            return;
        --m_manager->m_readingsOut;
        // Told from the event loop, not from inside the coroutine that is ending.
        QMetaObject::invokeMethod(m_manager, &DocumentLockManager::readingEnded, Qt::QueuedConnection);
    }
    ReadingOut(const ReadingOut &) = delete;
    ReadingOut &operator=(const ReadingOut &) = delete;

private:
    QPointer<DocumentLockManager> m_manager;
};

DocumentLockManager::DocumentLockManager(BackendClient &client)
    : m_client(client)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // A held lock is taken again when its user signs back in after the
    // server ended the session: the heartbeats in between were refused.
    connect(&m_client.auth(), &Auth::stateChanged, this, [this](const AuthStateChange &change) {
        if (change.event == AuthChangeEvent::SignedIn && change.session && m_sessionUserId
            && *m_sessionUserId == change.session->user.id && isHeartbeatRunning() && hasLockParameters()) {
            log(QStringLiteral("Signed in again, acquiring the lock again..."));
            acquireLock(*m_websiteId, *m_documentType, *m_documentId, *m_userId);
        }
    });
}

DocumentLockManager::DocumentLockManager()
    : DocumentLockManager(backendClient())
{
}

// Destruction leaves the row alone: the form releases before it goes away.
DocumentLockManager::~DocumentLockManager() = default;

QCoro::Task<void> DocumentLockManager::acquireLock(qint64 websiteId, QString documentType, qint64 documentId,
                                                   qint64 userId)
{
    QPointer<DocumentLockManager> self(this);
    m_websiteId = websiteId;
    m_documentType = documentType;
    m_documentId = documentId;
    m_userId = userId;
    if (const std::optional<Session> session = m_client.auth().currentSession())
        m_sessionUserId = session->user.id;
    const ReadingOut reading(this);

    log(QStringLiteral("Acquiring lock: websiteId=%1, type=%2, docId=%3, userId=%4")
            .arg(idText(websiteId), documentType, idText(documentId), idText(userId)));
    PendingReleases &releases = PendingReleases::instance();
    const QString releaseKey = PendingReleases::key(websiteId, documentType, documentId, userId);
    int readsAgain = 0;
    for (;;) {
        while (releases.isPending(releaseKey)) {
            co_await qCoro(&releases, &PendingReleases::finished);
            if (!self)
                co_return;
        }
        const int releasesBefore = releases.started(releaseKey);
        m_tookRowAfresh = false;
        const Pass pass = co_await acquireOnce(websiteId, documentType, documentId, userId);
        // A late answer for a manager that is gone changes nothing.
        if (!self)
            co_return;
        // A release of this document by this user that ran meanwhile may have
        // deleted the row just taken or refreshed, or held the row an insert
        // collided with: take it again once it is done.
        if (releases.started(releaseKey) != releasesBefore && pass != Pass::LockedByOtherUser) {
            log(QStringLiteral("A release of this document ran meanwhile, acquiring again..."));
            continue;
        }
        // The row may be this user's now, or another's: the rows tell at once, not a heartbeat later.
        if (readsAgainAtOnce(pass, readsAgain)) {
            ++readsAgain;
            log(QStringLiteral("The lock rows changed meanwhile, querying the locks again..."));
            continue;
        }
        if (pass != Pass::Held) {
            // Neither taken nor held by someone else (the rows could not be
            // read or written): the form must not pass for locked, so it
            // waits, and the lock is tried again on the heartbeat's rhythm.
            // While someone else holds it, each pass reads the lock rows again
            // and takes the lock once it is free, when the form asked for that.
            if (!m_holdsLock) {
                if (pass != Pass::LockedByOtherUser)
                    setNotHeld(pass);
                if (!isHeartbeatRunning() && (pass != Pass::LockedByOtherUser || m_triesAgainWhileLocked))
                    startHeartbeat();
            }
            co_return;
        }
        break;
    }
    // Held before, yet the row had to be inserted or taken over: it was gone
    // meanwhile (it expired while the session had ended), and someone else
    // may have held it. That is a lock given back, not one kept.
    if (m_holdsLock && m_tookRowAfresh) {
        log(QStringLiteral("The lock row was gone meanwhile: the lock was out of hand"));
        setHoldsLock(false);
    }
    setHeld();
    startHeartbeat();
}

bool DocumentLockManager::readsAgainAtOnce(Pass pass, int readsSoFar) const
{
    if (readsSoFar == 0)
        return pass == Pass::AnswerLost || pass == Pass::Collided;
    // An insert that met a row after an insert or take-over of this user lost
    // its answer most likely met that very row, which landed late: one more
    // reading finds it. Never more than that, so a pass always ends.
    return readsSoFar == 1 && pass == Pass::Collided && m_rowMayBeHeld;
}

void DocumentLockManager::setHeld()
{
    m_rowMayBeHeld = false;
    setLockedByOtherUser(false);
    setLockOwner(std::nullopt);
    setLockUnchecked(false);
    setLockUnavailable(false);
    setLockUnconfirmed(false);
    // Last: whoever learns that the lock is held finds the rest in place.
    setHoldsLock(true);
}

void DocumentLockManager::setHeldByOtherUser(std::optional<DocumentLockUser> owner)
{
    // A document has one lock row: while it is another user's, a lost answer
    // of this user's left none.
    m_rowMayBeHeld = false;
    setHoldsLock(false);
    setLockUnchecked(false);
    setLockedByOtherUser(true);
    setLockOwner(std::move(owner));
    setLockUnavailable(false);
    setLockUnconfirmed(false);
}

void DocumentLockManager::setNotHeld(Pass pass)
{
    // A lock whose heartbeat failed stays unconfirmed while the rows cannot
    // be read: a save reads them first, rather than waiting for the heartbeat.
    if (pass == Pass::NotRead && m_isLockUnconfirmed)
        return;
    // A reading that failed knows nothing newer than the last one that
    // worked: another user's lock it showed may be gone by now, or taken by
    // this very user. Said before the rest changes, and unavailable before
    // the other user's lock goes, so the form never looks free in between.
    setLockUnchecked(pass == Pass::NotRead && (m_isLockedByOtherUser || m_isLockUnchecked));
    setLockUnavailable(true);
    setLockUnconfirmed(false);
    setLockedByOtherUser(false);
    if (m_lockOwner)
        setLockOwner(std::nullopt);
}

QCoro::Task<DocumentLockManager::Pass> DocumentLockManager::acquireOnce(qint64 websiteId, QString documentType,
                                                                        qint64 documentId, qint64 userId,
                                                                        std::function<bool()> counts)
{
    QPointer<DocumentLockManager> self(this);
    log(QStringLiteral("Querying existing locks..."));
    bool rowsRead = false;
    // An insert or take-over is on its way: it may be carried out though its answer is lost.
    bool writing = false;
    bool failed = false;
    bool answerLost = false;
    bool collided = false;
    try {
        const QJsonValue answer = co_await m_client.from(lockTable)
                                      .select(QString::fromLatin1(DocumentLock::selection))
                                      .eq(QStringLiteral("website_id"), websiteId)
                                      .eq(QStringLiteral("document_type"), documentType)
                                      .eq(QStringLiteral("document_id"), documentId)
                                      .execute();
        const QList<DocumentLock> rows = decodeRecords<DocumentLock>(answer);
        if (!self)
            co_return Pass::NotRead;
        rowsRead = true;
        log(QStringLiteral("Found %1 existing lock(s)").arg(rows.size()));

        const QDateTime now = m_now();
        const QString nowText = DateFormatting::isoTextWithFractionalSeconds(now);
        const DocumentLockDecision decision = DocumentLockDecision::decide(rows, userId, now);

        using Action = DocumentLockDecision::Action;
        // Bodies are built before the await: GCC 12 cannot keep a braced list alive across one.
        if (decision.action == Action::InsertNew) {
            log(QStringLiteral("No existing lock, inserting new lock..."));
            const QJsonObject newLock {
                {QStringLiteral("website_id"), idText(websiteId)},
                {QStringLiteral("document_type"), documentType},
                {QStringLiteral("document_id"), idText(documentId)},
                {QStringLiteral("locked_by_user_id"), idText(userId)},
                {QStringLiteral("locked_at"), nowText},
                {QStringLiteral("last_heartbeat"), nowText},
            };
            writing = true;
            co_await m_client.from(lockTable).insert(newLock).executeWithoutResult();
            writing = false;
            if (!self)
                co_return Pass::NotTaken;
            m_tookRowAfresh = true;
            log(QStringLiteral("Lock inserted successfully"));
        } else if (decision.action == Action::RefreshOwn) {
            log(QStringLiteral("Own lock found (id=%1), refreshing heartbeat...").arg(decision.row->id));
            const QJsonObject refresh {{QStringLiteral("last_heartbeat"), nowText}};
            const QJsonValue refreshedRows = co_await m_client.from(lockTable)
                                                 .update(refresh)
                                                 .eq(QStringLiteral("id"), decision.row->id)
                                                 .returning(QStringLiteral("id"))
                                                 .execute();
            if (!self)
                co_return Pass::NotTaken;
            // Removed since it was read, or refused: the row holds nothing for this user.
            if (refreshedRows.toArray().isEmpty()) {
                log(QStringLiteral("Own lock was not refreshed: no row changed"));
                co_return Pass::NotTaken;
            }
            log(QStringLiteral("Heartbeat refreshed successfully"));
        } else {
            log(QStringLiteral("Lock held by user %1, expired=%2, lastHeartbeat=%3")
                    .arg(idText(decision.row->lockedByUserId),
                         decision.expired ? QStringLiteral("true") : QStringLiteral("false"),
                         decision.row->lastHeartbeat));
            if (decision.action == Action::LockedByOtherUser) {
                if (!counts || counts())
                    setHeldByOtherUser(decision.row->lockedByUser);
                log(QStringLiteral("Document is actively locked by user %1").arg(decision.row->lockedByUserId));
                co_return Pass::LockedByOtherUser;
            }
            log(QStringLiteral("Taking over expired lock..."));
            // Only the abandoned row as it was read: when another editor took it over
            // (or its holder came back) meanwhile, nothing matches and the lock is held.
            const QJsonObject takeOver {
                {QStringLiteral("locked_by_user_id"), idText(userId)},
                {QStringLiteral("locked_at"), nowText},
                {QStringLiteral("last_heartbeat"), nowText},
            };
            const qint64 rowId = decision.row->id;
            writing = true;
            const QJsonValue takenRows = co_await m_client.from(lockTable)
                                             .update(takeOver)
                                             .eq(QStringLiteral("id"), rowId)
                                             .eq(QStringLiteral("locked_by_user_id"), decision.row->lockedByUserId)
                                             .eq(QStringLiteral("last_heartbeat"), decision.row->lastHeartbeat)
                                             .returning(QStringLiteral("id"))
                                             .execute();
            writing = false;
            if (!self)
                co_return Pass::NotTaken;
            if (takenRows.toArray().isEmpty()) {
                log(QStringLiteral("Expired lock was taken over by someone else meanwhile"));
                const QJsonValue current = co_await m_client.from(lockTable)
                                               .select(QString::fromLatin1(DocumentLock::selection))
                                               .eq(QStringLiteral("id"), rowId)
                                               .execute();
                if (!self)
                    co_return Pass::NotTaken;
                const QList<DocumentLock> holders = decodeRecords<DocumentLock>(current);
                if (holders.isEmpty()) {
                    // Given back or cleared meanwhile, not taken: nobody holds the document, so it is
                    // read again and the lock inserted, rather than shown as held by nobody.
                    log(QStringLiteral("Expired lock was removed meanwhile, trying again..."));
                    co_return co_await acquireOnce(websiteId, documentType, documentId, userId, counts);
                }
                if (!counts || counts())
                    setHeldByOtherUser(holders.first().lockedByUser);
                co_return Pass::LockedByOtherUser;
            }
            m_tookRowAfresh = true;
            log(QStringLiteral("Took over expired lock successfully"));
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("ERROR acquiring lock: ") + describe(error));
        failed = true;
        const auto *backendError = dynamic_cast<const BackendError *>(&error);
        answerLost = writing && backendError && backendError->mayHaveReachedServer();
        // Refused as a second row of the document: someone took the lock since the reading.
        collided = writing && backendError && backendError->httpStatus() == 409;
    }
    if (!self)
        co_return Pass::NotTaken;
    if (!failed)
        co_return Pass::Held;
    if (answerLost) {
        m_rowMayBeHeld = true;
        co_return Pass::AnswerLost;
    }
    if (collided)
        co_return Pass::Collided;
    co_return rowsRead ? Pass::NotTaken : Pass::NotRead;
}

QCoro::Task<void> DocumentLockManager::releaseLock()
{
    // Keeps the manager (and so the stored parameters) alive while the delete is on its way,
    // even when the form that owned it has already been destroyed.
    const std::shared_ptr<DocumentLockManager> keepAlive = weak_from_this().lock();

    // A row this form may hold: its own (also one whose heartbeat failed since),
    // one a write whose answer was lost may have stored, or one an acquire or
    // pass still on its way may store or refresh.
    const bool mayHoldRow = m_holdsLock || m_isLockUnconfirmed || m_rowMayBeHeld || m_readingsOut > 0;
    cancelHeartbeat();
    setHoldsLock(false);
    setLockUnconfirmed(false);
    if (!hasLockParameters()) {
        log(QStringLiteral("Release skipped — no lock parameters set"));
        co_return;
    }
    // The delete matches this user's row wherever it was taken, so it is sent
    // only where this form may hold the row: the same user may hold the
    // document on another computer.
    if (m_isLockedByOtherUser && !m_rowMayBeHeld) {
        log(QStringLiteral("Release skipped — locked by another user"));
        co_return;
    }
    if (!mayHoldRow) {
        log(QStringLiteral("Release skipped — this form holds no lock row"));
        co_return;
    }

    log(QStringLiteral("Releasing lock: type=%1, docId=%2, userId=%3")
            .arg(*m_documentType, idText(*m_documentId), idText(*m_userId)));
    PendingReleases &releases = PendingReleases::instance();
    const QString releaseKey = PendingReleases::key(*m_websiteId, *m_documentType, *m_documentId, *m_userId);
    releases.begin(releaseKey);
    // Settled once the delete is done; a lost answer that comes meanwhile
    // marks a row it may have missed.
    const bool rowMayBeHeld = std::exchange(m_rowMayBeHeld, false);
    bool deleted = false;
    try {
        // Filtered by the holder as well, so only a row this user holds can go;
        // sent with the session that took the lock, also just after the
        // server ended it, while its access token still holds.
        Query query = m_client.from(lockTable);
        if (m_sessionUserId)
            query.asSessionOf(*m_sessionUserId);
        co_await query.remove()
            .eq(QStringLiteral("website_id"), *m_websiteId)
            .eq(QStringLiteral("document_type"), *m_documentType)
            .eq(QStringLiteral("document_id"), *m_documentId)
            .eq(QStringLiteral("locked_by_user_id"), *m_userId)
            .executeWithoutResult();
        deleted = true;
        log(QStringLiteral("Lock released successfully"));
    } catch (const BackendError &error) {
        if (Auth::isSessionEnded(error))
            log(QStringLiteral("Lock not released: the session that took it has ended; the lock expires on its own"));
        else
            log(QStringLiteral("ERROR releasing lock: ") + describe(error));
    } catch (const std::exception &error) {
        log(QStringLiteral("ERROR releasing lock: ") + describe(error));
    }
    if (!deleted && rowMayBeHeld)
        m_rowMayBeHeld = true;
    releases.end(releaseKey);
}

void DocumentLockManager::setLockedByOtherUser(bool locked)
{
    if (m_isLockedByOtherUser == locked)
        return;
    m_isLockedByOtherUser = locked;
    emit isLockedByOtherUserChanged(locked);
}

void DocumentLockManager::setLockUnchecked(bool unchecked)
{
    if (m_isLockUnchecked == unchecked)
        return;
    m_isLockUnchecked = unchecked;
    emit isLockUncheckedChanged(unchecked);
}

void DocumentLockManager::setLockUnconfirmed(bool unconfirmed)
{
    if (m_isLockUnconfirmed == unconfirmed)
        return;
    m_isLockUnconfirmed = unconfirmed;
    emit isLockUnconfirmedChanged(unconfirmed);
}

void DocumentLockManager::setHoldsLock(bool holds)
{
    if (m_holdsLock == holds)
        return;
    m_holdsLock = holds;
    emit holdsLockChanged(holds);
}

void DocumentLockManager::setLockUnavailable(bool unavailable)
{
    if (m_isLockUnavailable == unavailable)
        return;
    m_isLockUnavailable = unavailable;
    emit isLockUnavailableChanged(unavailable);
}

void DocumentLockManager::setLockOwner(std::optional<DocumentLockUser> owner)
{
    m_lockOwner = std::move(owner);
    emit lockOwnerChanged();
}

bool DocumentLockManager::hasLockParameters() const
{
    return m_websiteId && m_documentType && m_documentId && m_userId;
}

void DocumentLockManager::startHeartbeat()
{
    cancelHeartbeat();
    log(QStringLiteral("Starting heartbeat timer"));

    // The timer is a child of the manager, so the loop ends when the manager goes.
    auto *timer = new BoottimeTimer(this);
    m_heartbeat = timer;
    ++m_heartbeatGeneration;
    connect(timer, &BoottimeTimer::timeout, this, [this, timer] { runHeartbeatPass(timer); });
    timer->start(m_heartbeatInterval);
}

void DocumentLockManager::cancelHeartbeat()
{
    if (!m_heartbeat)
        return;
    m_heartbeat->stop();
    m_heartbeat->disconnect(this);
    m_heartbeat->deleteLater();
    m_heartbeat.clear();
}

QCoro::Task<void> DocumentLockManager::runHeartbeatPass(QPointer<BoottimeTimer> timer)
{
    QPointer<DocumentLockManager> self(this);
    co_await sendHeartbeat();
    // The next wait starts only after this heartbeat was answered, and only when
    // the loop was not cancelled (or replaced) meanwhile.
    if (self && timer && m_heartbeat == timer)
        timer->start(m_heartbeatInterval);
}

QCoro::Task<void> DocumentLockManager::sendHeartbeat()
{
    if (!hasLockParameters())
        co_return;
    QPointer<DocumentLockManager> self(this);
    if (!m_holdsLock) {
        co_await checkAgain();
        co_return;
    }

    const QJsonObject heartbeat {
        {QStringLiteral("last_heartbeat"), DateFormatting::isoTextWithFractionalSeconds(m_now())}};
    // The lock may be let go, or taken afresh, while the heartbeat is on its
    // way: its answer then tells nothing of the lock held now, and is left.
    const auto answerCounts = [this, generation = m_heartbeatGeneration] {
        if (isHeartbeat(generation))
            return true;
        log(QStringLiteral("The lock was let go or taken afresh while the heartbeat was on its way: its answer is left"));
        return false;
    };
    try {
        const QJsonValue refreshed = co_await m_client.from(lockTable)
                                         .update(heartbeat)
                                         .eq(QStringLiteral("website_id"), *m_websiteId)
                                         .eq(QStringLiteral("document_type"), *m_documentType)
                                         .eq(QStringLiteral("document_id"), *m_documentId)
                                         .eq(QStringLiteral("locked_by_user_id"), *m_userId)
                                         .returning(QStringLiteral("id"))
                                         .execute();
        if (!self || !answerCounts())
            co_return;
        if (!refreshed.toArray().isEmpty()) {
            log(QStringLiteral("Heartbeat sent"));
            // The row is this user's and alive: nothing that said otherwise holds.
            if (m_isLockUnavailable || m_isLockedByOtherUser || m_isLockUnchecked || m_isLockUnconfirmed)
                setHeld();
            co_return;
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("ERROR sending heartbeat: ") + describe(error));
        if (!self || !answerCounts())
            co_return;
        // The row may still be ours, or may have expired and been taken: not
        // held until a reading tells. The next pass reads the rows; a save
        // reads them at once (confirmLock).
        setLockUnconfirmed(true);
        setHoldsLock(false);
        co_return;
    }
    // No row of this user any more: it expired and was taken over, or removed.
    log(QStringLiteral("Lock lost: no lock row of this user, checking the document..."));
    setHoldsLock(false);
    co_await checkAgain();
}

QCoro::Task<void> DocumentLockManager::checkAgain()
{
    // A pass may take the lock just as its form goes and lets go of the
    // manager: it is kept until the pass is over, so that the row it took is
    // given back below, not left to expire.
    const std::shared_ptr<DocumentLockManager> keepAlive = weak_from_this().lock();
    QPointer<DocumentLockManager> self(this);
    const ReadingOut reading(this);
    // The lock may be let go and taken afresh while the rows are read (the
    // form shown again, its user signing in again): the new lock's own
    // reading tells, and this pass then tells nothing.
    const auto ownHeartbeat = [this, generation = m_heartbeatGeneration] { return isHeartbeat(generation); };
    const auto noNewerHeartbeat = [this, ownHeartbeat] { return !isHeartbeatRunning() || ownHeartbeat(); };
    Pass pass = co_await acquireOnce(*m_websiteId, *m_documentType, *m_documentId, *m_userId, noNewerHeartbeat);
    if (!self)
        co_return;
    // The row may be this user's now, or another's: the rows tell at once, not a heartbeat later.
    for (int readsAgain = 0; ownHeartbeat() && readsAgainAtOnce(pass, readsAgain); ++readsAgain) {
        log(QStringLiteral("The lock rows changed meanwhile, querying the locks again..."));
        pass = co_await acquireOnce(*m_websiteId, *m_documentType, *m_documentId, *m_userId, noNewerHeartbeat);
        if (!self)
            co_return;
    }
    if (!noNewerHeartbeat()) {
        log(QStringLiteral("The lock was taken afresh meanwhile: this reading is left to it"));
        co_return;
    }
    // Released meanwhile (the form went away or let go of its row): the row
    // just taken goes too, also when someone else held the document before
    // this pass took it, and so does one an insert whose answer was lost may
    // have stored. Nothing is tried again.
    if (!isHeartbeatRunning()) {
        if (pass == Pass::Held) {
            setLockedByOtherUser(false);
            setLockOwner(std::nullopt);
        }
        if (pass == Pass::Held || m_rowMayBeHeld)
            co_await releaseLock();
        co_return;
    }
    if (pass == Pass::Held)
        setHeld();
    else if (pass != Pass::LockedByOtherUser)
        setNotHeld(pass);
}

QCoro::Task<void> DocumentLockManager::confirmLock()
{
    const std::shared_ptr<DocumentLockManager> keepAlive = weak_from_this().lock();
    QPointer<DocumentLockManager> self(this);
    if (isLockKnown())
        co_return;
    // Nothing on its way will tell: the heartbeat's next pass runs now, and
    // its wait starts again after it.
    if (m_readingsOut == 0 && m_heartbeat && hasLockParameters()) {
        const QPointer<BoottimeTimer> timer = m_heartbeat;
        timer->stop();
        co_await runHeartbeatPass(timer);
        co_return;
    }
    const QDeadlineTimer deadline(m_client.requestTimeout());
    while (self && m_readingsOut > 0 && !deadline.hasExpired())
        co_await qCoro(this, &DocumentLockManager::readingEnded, std::chrono::milliseconds(deadline.remainingTime()));
}

#include "DocumentLockManager.moc"
