#pragma once

#include "backend/SessionStore.h"

// Keeps the session in memory only; for tests.
class MemorySessionStore : public SessionStore
{
public:
    explicit MemorySessionStore(std::optional<QByteArray> contents = std::nullopt);

    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray session) override;
    QCoro::Task<void> remove() override;

    std::optional<QByteArray> contents() const { return m_contents; }

private:
    std::optional<QByteArray> m_contents;
};
