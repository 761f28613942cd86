#pragma once

// What the benchmarks that seed a local backend share: its address and keys
// read from the env file written by `devbackend/scripts/start --test-mode`,
// and a blocking request helper for setting up rows.
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <cstdio>
#include <optional>

namespace BenchBackend {

struct Backend
{
    QString url;
    QByteArray anonKey;
    QByteArray serviceKey;
};

// The backend of the env file, or nothing (with the reason printed) when the
// file cannot be read or names no service key.
inline std::optional<Backend> fromEnvFile(const char *path)
{
    QFile envFile(QString::fromLocal8Bit(path));
    if (!envFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return std::nullopt;
    }
    Backend backend;
    for (const QByteArray &line : envFile.readAll().split('\n')) {
        if (line.startsWith("LARKSPINDLE_BACKEND_URL="))
            backend.url = QString::fromUtf8(line.mid(24));
        else if (line.startsWith("LARKSPINDLE_ANON_KEY="))
            backend.anonKey = line.mid(21);
        else if (line.startsWith("LARKSPINDLE_SERVICE_KEY="))
            backend.serviceKey = line.mid(24);
    }
    if (backend.serviceKey.isEmpty()) {
        std::fprintf(stderr, "the env file has no service key: start the backend with --test-mode\n");
        return std::nullopt;
    }
    return backend;
}

// Sends one request and waits for its answer; the body of the answer is returned.
inline QByteArray send(QNetworkAccessManager &network, const QByteArray &method, const QString &url,
                       const QByteArray &apiKey, const QByteArray &token, const QByteArray &body = {},
                       int *status = nullptr, const QByteArray &contentType = "application/json")
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("apikey", apiKey);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = method == "GET"    ? network.get(request)
                           : method == "HEAD" ? network.head(request)
                                              : network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace BenchBackend
