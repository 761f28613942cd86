/*
 * Builds and sends the upload and delete requests for one bucket. The const builders check the
 * paths and fill in a request without sending it; upload and remove call them, then wait for the
 * client to send the result. A bad path therefore throws before anything reaches the client.
 */
#include "backend/Storage.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/UrlEncoding.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The split keeps empty parts, so "/a", "a/" and "a//b" fail just as "a/../b" does. Dots pass
// through percent-encoding unchanged, so encoding alone would not stop a dot segment from pointing
// elsewhere.
void checkObjectPath(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    const bool bad = path.isEmpty() || std::any_of(segments.begin(), segments.end(), [](const QString &segment) {
        return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
    });
    if (bad)
        throw BackendError(QCoreApplication::translate("Storage", "“%1” is not a valid file path.").arg(path));
}

} // namespace

Storage::Storage(BackendClient *client)
    : QObject(client)
    , m_client(client)
{
}

BackendRequest Storage::uploadRequest(const QString &path, const QByteArray &bytes, const QString &contentType) const
{
    checkObjectPath(path);
    BackendRequest request;
    request.method = "POST";
    // The path is part of the URL here and needs encoding; removeRequest puts its paths into a
    // JSON body, where they stay as they are.
    request.url = m_client->storageURL(QString::fromLatin1("object/") + QLatin1String(bucket) + QLatin1Char('/')
                                       + UrlEncoding::objectPath(path));
    request.headers = {
        {"Content-Type", contentType.toUtf8()},
        {"cache-control", "max-age=3600"},
        {"x-upsert", "false"},
    };
    request.body = bytes;
    return request;
}

BackendRequest Storage::removeRequest(const QStringList &paths) const
{
    // Every path is checked before the request is built, so one bad path stops the whole removal.
    for (const QString &path : paths)
        checkObjectPath(path);
    BackendRequest request;
    request.method = "DELETE";
    request.url = m_client->storageURL(QString::fromLatin1("object/") + QLatin1String(bucket));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{QString::fromLatin1("prefixes"), QJsonArray::fromStringList(paths)}})
                       .toJson(QJsonDocument::Compact);
    return request;
}

QCoro::Task<void> Storage::upload(const QString &path, const QByteArray &bytes, const QString &contentType)
{
    // The client pointer and the request are locals of the coroutine, so resuming after the wait
    // does not touch this object or the caller's arguments.
    BackendClient *client = m_client;
    const BackendRequest request = uploadRequest(path, bytes, contentType);
    co_await client->send(request);
}

QCoro::Task<void> Storage::remove(const QStringList &paths)
{
    BackendClient *client = m_client;
    const BackendRequest request = removeRequest(paths);
    co_await client->send(request);
}
