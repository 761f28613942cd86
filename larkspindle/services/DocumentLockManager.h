#pragma once

#include "models/DocumentLock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BackendClient;
class BoottimeTimer;

// Client side of the edit-lock protocol for one open form: takes, refreshes
// or takes over the form's `document_locks` row, keeps it alive with a
// heartbeat while it holds it, and deletes only its own row on release.
//
// Own it through a std::shared_ptr: a running release keeps the manager
// alive until its delete has been answered, so a form may release and go
// away at once. The heartbeat never keeps the manager alive; a pass of it that
// reads the lock rows again keeps it until its requests are answered.
class DocumentLockManager : public QObject, public std::enable_shared_from_this<DocumentLockManager>
{
    Q_OBJECT
    Q_PROPERTY(bool isLockedByOtherUser READ isLockedByOtherUser NOTIFY isLockedByOtherUserChanged)
    Q_PROPERTY(bool isLockUnavailable READ isLockUnavailable NOTIFY isLockUnavailableChanged)
    Q_PROPERTY(bool isLockUnchecked READ isLockUnchecked NOTIFY isLockUncheckedChanged)
    Q_PROPERTY(bool isLockUnconfirmed READ isLockUnconfirmed NOTIFY isLockUnconfirmedChanged)

public:
    static constexpr std::chrono::milliseconds defaultHeartbeatInterval = std::chrono::seconds(60);

    explicit DocumentLockManager(BackendClient &client);
    DocumentLockManager();   // uses the application's backend client
    ~DocumentLockManager() override;

    // Never throws: failures are written to the diagnostics and leave the state as it was.
    QCoro::Task<void> acquireLock(qint64 websiteId, QString documentType, qint64 documentId, qint64 userId);
    QCoro::Task<void> releaseLock();

    bool isLockedByOtherUser() const { return m_isLockedByOtherUser; }
    // The lock could not be taken, or was lost and could not be checked: the
    // manager tries again on the heartbeat's rhythm, and the form must not
    // save meanwhile.
    bool isLockUnavailable() const { return m_isLockUnavailable; }
    // Unavailable because the lock rows could not be read since they last
    // showed another user's live lock: who holds the document now is not known.
    bool isLockUnchecked() const { return m_isLockUnchecked; }
    // The lock was held, but a heartbeat failed since and no reading of the
    // lock rows worked since then: the row may be another's by now. Not held
    // meanwhile; the form may save only after confirmLock().
    bool isLockUnconfirmed() const { return m_isLockUnconfirmed; }
    // The last acquire or heartbeat found this user's row in place.
    bool holdsLock() const { return m_holdsLock; }
    // Who has the document is known: this form, another user, or nobody the
    // form could take it from (unavailable). Not while the first reading is
    // out, after a release, nor while the lock is unconfirmed.
    bool isLockKnown() const { return m_holdsLock || m_isLockedByOtherUser || m_isLockUnavailable; }
    // For a save: learns who has the document unless that is known. Waits for
    // a reading already on its way, or reads the lock rows at once when the
    // lock is unconfirmed (taking it when free). The wait ends after the
    // client's request timeout at the latest; what is still unknown then is
    // unknown.
    QCoro::Task<void> confirmLock();
    // The holder of another user's live lock; absent when its row names nobody.
    const std::optional<DocumentLockUser> &lockOwner() const { return m_lockOwner; }
    bool isHeartbeatRunning() const { return !m_heartbeat.isNull(); }

    // A form that is not opened again to try anew (a create form holding the
    // row its insert stored) has the lock tried again on the heartbeat's
    // rhythm while another editor holds it, and taken once it is free. Off:
    // a lock found held by someone else is left at that until the next acquire.
    void setTriesAgainWhileLocked(bool triesAgain) { m_triesAgainWhileLocked = triesAgain; }

    // For tests: a shorter heartbeat and a chosen "now".
    void setHeartbeatInterval(std::chrono::milliseconds interval) { m_heartbeatInterval = interval; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void isLockedByOtherUserChanged(bool locked);
    void isLockUnavailableChanged(bool unavailable);
    void isLockUncheckedChanged(bool unchecked);
    void isLockUnconfirmedChanged(bool unconfirmed);
    // Emitted on every assignment, also when the holder did not change.
    void lockOwnerChanged();
    // The lock was taken (or taken back), or found lost, taken by someone else or given back.
    void holdsLockChanged(bool holds);
    // An acquire or a pass of the heartbeat that reads the lock rows ended.
    void readingEnded();

private:
    // What one reading of the lock rows (and the write it decided) came to.
    enum class Pass {
        Held,                // inserted, refreshed or taken over
        LockedByOtherUser,   // another user's live lock was read
        NotRead,             // the lock rows could not be read
        NotTaken,            // read, but the write was refused or failed
        AnswerLost,          // an insert or take-over was sent and its answer lost: it may have been carried out
        Collided,            // the insert met a lock row inserted since the reading
    };
    // A pass whose rows changed under it, or may have: the next reading, at once, tells.
    // `readsSoFar` such readings came before it in the same acquire or heartbeat pass.
    bool readsAgainAtOnce(Pass pass, int readsSoFar) const;

    void setLockedByOtherUser(bool locked);
    void setLockUnavailable(bool unavailable);
    void setLockUnchecked(bool unchecked);
    void setLockUnconfirmed(bool unconfirmed);
    void setHoldsLock(bool holds);
    void setHeld();
    void setHeldByOtherUser(std::optional<DocumentLockUser> owner);
    // Neither held nor known to be another's after a pass that came to `pass`.
    void setNotHeld(Pass pass);
    // The lock is not held while the form is open: read the rows again and
    // take the lock when it is free; otherwise say why it is not.
    QCoro::Task<void> checkAgain();
    void setLockOwner(std::optional<DocumentLockUser> owner);
    bool hasLockParameters() const;

    // One reading of the lock rows and what it decides. Another user's lock
    // it reads is taken as the holder only while `counts` says so (always
    // when none is given).
    QCoro::Task<Pass> acquireOnce(qint64 websiteId, QString documentType, qint64 documentId, qint64 userId,
                                  std::function<bool()> counts = {});
    void startHeartbeat();
    void cancelHeartbeat();
    QCoro::Task<void> runHeartbeatPass(QPointer<BoottimeTimer> timer);
    QCoro::Task<void> sendHeartbeat();
    // Counts a reading on its way for as long as it lives.
    class ReadingOut;

    BackendClient &m_client;
    bool m_isLockedByOtherUser = false;
    bool m_isLockUnavailable = false;
    bool m_isLockUnchecked = false;
    bool m_isLockUnconfirmed = false;
    bool m_holdsLock = false;
    // Acquires and heartbeat passes that read the lock rows, on their way now.
    int m_readingsOut = 0;
    std::optional<DocumentLockUser> m_lockOwner;
    QPointer<BoottimeTimer> m_heartbeat;
    // Which heartbeat runs: a pass counts only for the heartbeat that started
    // it, not for one a release and a fresh acquire started meanwhile.
    quint64 m_heartbeatGeneration = 0;
    // Whether the heartbeat that started as `generation` is the one running.
    bool isHeartbeat(quint64 generation) const { return isHeartbeatRunning() && m_heartbeatGeneration == generation; }

    std::optional<qint64> m_websiteId;
    std::optional<QString> m_documentType;
    std::optional<qint64> m_documentId;
    std::optional<qint64> m_userId;
    // The auth user whose session took the lock.
    std::optional<QString> m_sessionUserId;
    // The last acquire inserted the lock row or took it over, rather than finding its own.
    bool m_tookRowAfresh = false;
    // A lock row this user may hold without knowing it: an insert or take-over
    // was sent and its answer lost. Its release is never skipped. Forgotten
    // once the row is found held, by this user or another, or deleted.
    bool m_rowMayBeHeld = false;
    bool m_triesAgainWhileLocked = false;

    std::chrono::milliseconds m_heartbeatInterval = defaultHeartbeatInterval;
    std::function<QDateTime()> m_now;
};
