#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// A blocking HTTP client for tests that talk to the local backend directly.
namespace TestHttp {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply
{
    int status = 0;  // 0: no answer (transport failure or time-out)
    QByteArray body;
    Headers headers;
    QString transportError;

    QJsonValue json() const;
    QByteArray header(const QByteArray &name) const;
};

// `method` GET, HEAD, POST, PATCH, DELETE or PUT. Waits at most 30 s.
Reply send(const QByteArray &method, const QUrl &url, const Headers &headers = {}, const QByteArray &body = {});

// Sends `rawRequest` byte for byte (no URL normalisation) to the host and port
// of `server` and returns the status of the answer; for addresses that a URL
// class would rewrite, such as paths with dot segments.
int sendRaw(const QUrl &server, const QByteArray &rawRequest);

} // namespace TestHttp
