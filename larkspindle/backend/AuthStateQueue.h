#pragma once

#include "backend/Session.h"

#include <QObject>
#include <QQueue>

// The events not yet taken by one reader of Auth::stateChanges(), so a
// reader that is busy with one event misses none of the next.
class AuthStateQueue : public QObject
{
    Q_OBJECT

public:
    void push(const AuthStateChange &change)
    {
        m_changes.enqueue(change);
        emit eventsWaiting();
    }
    AuthStateChange take() { return m_changes.dequeue(); }
    bool isEmpty() const { return m_changes.isEmpty(); }

    // No more events will come (the client is going away).
    void close()
    {
        m_closed = true;
        emit eventsWaiting();
    }
    bool isClosed() const { return m_closed; }

signals:
    void eventsWaiting();

private:
    QQueue<AuthStateChange> m_changes;
    bool m_closed = false;
};
