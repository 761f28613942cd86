#pragma once

#include "backend/SessionStore.h"

#include <QString>

// Keeps the session in the system keyring (Secret Service) through
// QtKeychain; never falls back to a plain file.
class KeychainSessionStore : public SessionStore
{
public:
    KeychainSessionStore(QString service, QString key);

    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray session) override;
    QCoro::Task<void> remove() override;

private:
    QString m_service;
    QString m_key;
};
