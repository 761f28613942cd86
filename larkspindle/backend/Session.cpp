/*
 * Turns a session into JSON and back, checking on the way in. A session returned by fromJson has
 * both tokens, a user id and an end time, and toJson writes it under the keys fromJson reads. The
 * caller supplies the current time, which matters only when the JSON has a lifetime but no end
 * time.
 */
#include "backend/Session.h"

#include "backend/BackendError.h"

#include <QCoreApplication>

Session Session::fromJson(const QJsonObject &json, qint64 nowSecsSinceEpoch)
{
    const auto missing = [](const char *key) {
        return BackendError(QCoreApplication::translate("Session", "The sign-in answer has no “%1”.")
                                .arg(QLatin1String(key)));
    };
    // A value that is absent, empty or not a string counts as missing: a required one throws, an
    // optional one becomes an empty string.
    const auto text = [&](const QJsonObject &object, const char *key, bool required) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        if (required)
            throw missing(key);
        return QString();
    };

    Session session;
    session.accessToken = text(json, "access_token", true);
    session.refreshToken = text(json, "refresh_token", true);
    session.tokenType = text(json, "token_type", false);
    if (session.tokenType.isEmpty())
        session.tokenType = QStringLiteral("bearer");
    session.expiresIn = json.value(QLatin1String("expires_in")).toInteger();
    session.expiresAt = json.value(QLatin1String("expires_at")).toInteger();
    // A positive expires_at is kept, so reading a stored session later does not extend it.
    // Otherwise the end is derived: at time 1000 with expires_in 3600 it is 4600.
    if (session.expiresAt <= 0) {
        if (session.expiresIn <= 0)
            throw missing("expires_in");
        session.expiresAt = nowSecsSinceEpoch + session.expiresIn;
    }
    const QJsonObject user = json.value(QLatin1String("user")).toObject();
    session.user.id = text(user, "id", true);
    session.user.email = text(user, "email", false);
    return session;
}

QJsonObject Session::toJson() const
{
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("expires_in"), expiresIn},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), user.id}, {QStringLiteral("email"), user.email}}},
    };
}
