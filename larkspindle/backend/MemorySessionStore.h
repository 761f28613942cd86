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
    // Removals fail from now on, as a keyring that refuses them does.
    void setRefusesRemoval(bool refuses) { m_refusesRemoval = refuses; }
    // Every answer comes after a turn of the event loop, as a keyring's does.
    void setAnswersLater(bool later) { m_answersLater = later; }

private:
    std::optional<QByteArray> m_contents;
    bool m_refusesRemoval = false;
    bool m_answersLater = false;
};
