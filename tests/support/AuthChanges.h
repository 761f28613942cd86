#pragma once

#include "backend/Auth.h"
#include "support/AwaitTask.h"

// Reads the next `count` state changes from an auth change stream, waiting
// for each in a local event loop.
inline QList<AuthStateChange> takeAuthChanges(QCoro::AsyncGenerator<AuthStateChange> &changes, int count)
{
    return awaitTask([&]() -> QCoro::Task<QList<AuthStateChange>> {
        QList<AuthStateChange> taken;
        auto it = co_await changes.begin();
        while (true) {
            taken.append(*it);
            if (taken.size() == count)
                break;
            co_await ++it;
        }
        co_return taken;
    }());
}
