#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

// Where the signed-in session (a secret) is kept between launches: the
// system keyring in the application, memory in tests. Never a plain file.
class SessionStore
{
public:
    virtual ~SessionStore() = default;

    // The stored session text, or nothing. Throws BackendError when the
    // store cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<void> save(QByteArray session) = 0;
    // Removing what is not there succeeds.
    virtual QCoro::Task<void> remove() = 0;
};
