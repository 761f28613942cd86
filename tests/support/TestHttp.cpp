/*
 * Turns Qt's asynchronous networking into plain blocking calls for tests. send() runs one request
 * in a nested event loop and copies the answer into a Reply before the network objects go away,
 * while sendRaw() writes to a socket itself and reads no further than it needs for the status
 * line.
 */
#include "TestHttp.h"

#include <QBuffer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

namespace TestHttp {

QJsonValue Reply::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    // Undefined sets a body that is not a JSON array or object apart from an empty one of either
    // kind.
    return QJsonValue::Undefined;
}

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

Reply send(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    bool hasContentType = false;
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    // A body without a content type from the caller is sent as JSON.
    if (!hasContentType && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QBuffer buffer;
    buffer.setData(body);
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = manager.get(request);
    else if (method == "HEAD")
        reply = manager.head(request);
    else
        reply = manager.sendCustomRequest(request, method, body);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Aborting makes the reply emit finished, so a time-out leaves the loop by the same way as an
    // answer.
    QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(30000);
    // A reply that has already finished would not emit the signal again, and the loop would have
    // nothing to end it.
    if (!reply->isFinished())
        loop.exec();

    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        out.headers.append(pair);
    // Qt also reports an error for answers such as 404; only one without a status counts as a
    // transport failure.
    if (reply->error() != QNetworkReply::NoError && out.status == 0)
        out.transportError = reply->errorString();
    delete reply;
    return out;
}

int sendRaw(const QUrl &server, const QByteArray &rawRequest)
{
    QTcpSocket socket;
    // The URL has to name its port, since port() gives -1 when there is none.
    socket.connectToHost(server.host(), quint16(server.port()));
    if (!socket.waitForConnected(10000))
        return 0;
    socket.write(rawRequest);
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(30000))
        answer += socket.readAll();
    // "HTTP/1.1 404 Not Found" splits at the spaces and its second piece gives 404. No answer at
    // all leaves a single empty piece, hence 0.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

} // namespace TestHttp
