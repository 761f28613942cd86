#pragma once

#include "models/DocumentLock.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>

// What acquiring an edit lock has to do, decided from the lock rows of the
// document alone, so the rule can be checked without a backend.
struct DocumentLockDecision
{
    enum class Action {
        InsertNew,           // nobody holds the document
        RefreshOwn,          // this user already holds it (any window, any machine)
        TakeOver,            // another user's lock whose heartbeat stopped
        LockedByOtherUser,   // another user is editing right now
    };

    // A lock whose heartbeat is older than this has been abandoned.
    static constexpr std::chrono::seconds expiry {180};

    static DocumentLockDecision decide(const QList<DocumentLock> &rows, qint64 userId, const QDateTime &now);
    // True when the heartbeat text cannot be read or lies before now minus the expiry.
    static bool isExpired(const QString &lastHeartbeat, const QDateTime &now);

    Action action = Action::InsertNew;
    std::optional<DocumentLock> row;   // the first row, the only one that counts
    bool expired = false;              // only meaningful for another user's row
};
