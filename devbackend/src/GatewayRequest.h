#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>

// One request as the handlers see it: the path split into decoded segments,
// the decoded query in its order, and the verified caller.
struct GatewayRequest
{
    QString method;
    QString path;                          // decoded, for the log and fault patterns
    QStringList segments;                  // decoded path segments
    QList<QPair<QString, QString>> query;  // decoded, in order
    QByteArray rawQuery;
    QByteArray body;
    std::function<QString(const char *)> header;  // case-insensitive; empty when absent
    QString remoteAddress;
    // When the gateway had the whole head; the request's time limit counts from here.
    std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();

    // Set once the token was verified.
    QString role;
    QJsonObject claims;
    QByteArray token;

    QString queryValue(const QString &name) const
    {
        for (const auto &[key, value] : query)
            if (key == name)
                return value;
        return {};
    }
    bool hasQuery(const QString &name) const
    {
        for (const auto &pair : query)
            if (pair.first == name)
                return true;
        return false;
    }
};

struct GatewayResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    std::multimap<std::string, std::string> headers;

    static GatewayResponse json(int status, const QByteArray &body)
    {
        GatewayResponse r;
        r.status = status;
        r.body = body;
        return r;
    }
    static GatewayResponse empty(int status)
    {
        GatewayResponse r;
        r.status = status;
        r.contentType.clear();
        return r;
    }
};
