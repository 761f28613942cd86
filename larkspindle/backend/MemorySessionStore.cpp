#include "backend/MemorySessionStore.h"

MemorySessionStore::MemorySessionStore(std::optional<QByteArray> contents)
    : m_contents(std::move(contents))
{
}

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load()
{
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return.
    co_return std::optional<QByteArray>(m_contents);
}

QCoro::Task<void> MemorySessionStore::save(QByteArray session)
{
    m_contents = std::move(session);
    co_return;
}

QCoro::Task<void> MemorySessionStore::remove()
{
    m_contents.reset();
    co_return;
}
