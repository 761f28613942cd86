#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// One HTTP request to the backend as the client builds it, before the key
// and the bearer token are added. Plain data so that tests can read it.
struct BackendRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The bearer token to send instead of the signed-in user's (the auth
    // service's own token calls use the anon key or a given access token).
    std::optional<QString> bearerToken;
    // Sent only for this auth user (see Auth::bearerTokenOf): for work that
    // belongs to the session it was started in.
    std::optional<QString> sessionUserId;
    // How long the transfer may stall before it fails, instead of the
    // client's own limit.
    std::optional<std::chrono::milliseconds> timeout;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

struct BackendResponse
{
    int httpStatus = 0;
    QByteArray body;
};
