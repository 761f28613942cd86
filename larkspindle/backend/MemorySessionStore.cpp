/*
 * Holds the session in an optional that save replaces, remove empties and load copies out, each
 * after a zero-length timer wait when later answers are switched on.
 */
#include "backend/MemorySessionStore.h"

#include "backend/BackendError.h"

#include <QCoro/QCoroTimer>

#include <chrono>

MemorySessionStore::MemorySessionStore(std::optional<QByteArray> contents)
    : m_contents(std::move(contents))
{
}

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load()
{
    if (m_answersLater)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return.
    co_return std::optional<QByteArray>(m_contents);
}

QCoro::Task<void> MemorySessionStore::save(QByteArray session)
{
    if (m_answersLater)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    m_contents = std::move(session);
    co_return;
}

QCoro::Task<void> MemorySessionStore::remove()
{
    if (m_answersLater)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Checked after the wait and before the reset, so a refused removal leaves the contents as
    // they were.
    if (m_refusesRemoval)
        throw BackendError(QStringLiteral("The session could not be removed: the store refused it."));
    m_contents.reset();
    co_return;
}
