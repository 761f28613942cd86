/*
 * Turns a document's lock rows into one action, without touching the backend: the user's own row
 * is refreshed however old it is, and only another user's row is judged by its heartbeat.
 */
#include "services/DocumentLockDecision.h"

#include "models/DateFormatting.h"

DocumentLockDecision DocumentLockDecision::decide(const QList<DocumentLock> &rows, qint64 userId,
                                                  const QDateTime &now)
{
    DocumentLockDecision decision;
    if (rows.isEmpty())
        return decision;

    decision.row = rows.first();
    if (decision.row->lockedByUserId == userId) {
        decision.action = Action::RefreshOwn;
        return decision;
    }
    decision.expired = isExpired(decision.row->lastHeartbeat, now);
    decision.action = decision.expired ? Action::TakeOver : Action::LockedByOtherUser;
    return decision;
}

bool DocumentLockDecision::isExpired(const QString &lastHeartbeat, const QDateTime &now)
{
    // The database answers whole seconds without a fraction, so both stored forms are read.
    const std::optional<QDateTime> heartbeat = DateFormatting::parseStoredDate(lastHeartbeat);
    // An unreadable heartbeat counts as expired, or its row could block other users indefinitely.
    if (!heartbeat)
        return true;
    // With now at 12:10:00 the limit is 12:07:00: a heartbeat of 12:06:59 has expired, one of
    // exactly 12:07:00 still holds.
    return *heartbeat < now.addDuration(-std::chrono::milliseconds(expiry));
}
