#include "backend/MemorySessionStore.h"

MemorySessionStore::MemorySessionStore(std::optional<QByteArray> contents)
    : m_contents(std::move(contents))
{
}

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load()
{
    co_return m_contents;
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
