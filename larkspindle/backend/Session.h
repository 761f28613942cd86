#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// SessionEnded: the auth service refused the session's refresh token (signed
// out elsewhere, the token spent by another copy, the user removed, a time
// limit); nobody is signed in any more, but the user did not sign out here.
enum class AuthChangeEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated, PasswordRecovery, SessionEnded };

struct AuthUser
{
    QString id;      // UUID text as the auth service writes it (lower case)
    QString email;   // empty when the user has none
};

// A signed-in session of the auth service. Holds secrets: never log it.
struct Session
{
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0;   // seconds, as granted
    qint64 expiresAt = 0;   // seconds since 1970
    AuthUser user;

    // Reads the auth service's session JSON (also the stored form). Throws
    // BackendError naming the missing part, never echoing a token.
    static Session fromJson(const QJsonObject &json, qint64 nowSecsSinceEpoch);
    QJsonObject toJson() const;

    bool expiresWithin(qint64 seconds, qint64 nowSecsSinceEpoch) const
    {
        return expiresAt - nowSecsSinceEpoch <= seconds;
    }
};

struct AuthStateChange
{
    AuthChangeEvent event;
    std::optional<Session> session;
};
