#pragma once

#include "DatabasePool.h"
#include "GatewayRequest.h"
#include "Jwt.h"
#include "Mailbox.h"

#include <QDateTime>
#include <QHash>
#include <atomic>
#include <mutex>

// E-mail one-time-code sign-in under /auth/v1, as the hosted auth service answers it.
class AuthHandler
{
public:
    AuthHandler(DatabasePool &pool, const Jwt &jwt, Mailbox &mailbox, QString issuer)
        : m_pool(pool), m_jwt(jwt), m_mailbox(mailbox), m_issuer(std::move(issuer))
    {
    }

    GatewayResponse handle(const GatewayRequest &request, const QStringList &segments);

    // Test hooks.
    void resetLimits();
    void setAccessTokenLifetime(int seconds) { m_accessTokenLifetime = seconds; }
    int accessTokenLifetime() const { return m_accessTokenLifetime; }
    void expireCodes(const QString &email);
    // Test mode: spent refresh tokens count as spent `seconds` earlier.
    void ageSpentRefreshTokens(int seconds);

    static constexpr int defaultAccessTokenLifetime = 3600;
    static constexpr int otpResendSeconds = 60;
    static constexpr int maxWrongCodes = 10;
    // A spent refresh token still refreshes this long after its first use.
    static constexpr int refreshReuseSeconds = 10;

private:
    GatewayResponse sendCode(const GatewayRequest &request);
    GatewayResponse verify(const GatewayRequest &request);
    GatewayResponse refresh(const GatewayRequest &request);
    GatewayResponse user(const GatewayRequest &request);
    GatewayResponse logout(const GatewayRequest &request);

    QJsonObject bodyObject(const GatewayRequest &request) const;
    QByteArray issueSession(DatabasePool::Connection &conn, const QString &userId, const QString &sessionId);
    QJsonObject userObject(DatabasePool::Connection &conn, const QString &userId);
    // The claims of the caller's access token; refuses anything else.
    QJsonObject bearerClaims(const GatewayRequest &request) const;

    DatabasePool &m_pool;
    const Jwt &m_jwt;
    Mailbox &m_mailbox;
    QString m_issuer;
    std::atomic<int> m_accessTokenLifetime = defaultAccessTokenLifetime;
    std::mutex m_limitMutex;
    QHash<QString, QDateTime> m_lastCodeSent;
};
