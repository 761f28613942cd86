#pragma once

#include "backend/BackendRequest.h"
#include "backend/Query.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

class Auth;
class SessionStore;
class Storage;
class QNetworkAccessManager;

// The one client of the hosted backend: tables and remote functions under
// /rest/v1, authentication under /auth/v1, storage under /storage/v1. Every
// request carries the anon key and the bearer token of the signed-in user
// (the anon key while nobody is signed in).
class BackendClient : public QObject
{
    Q_OBJECT

public:
    BackendClient(QUrl projectURL, QString anonKey, std::unique_ptr<SessionStore> sessionStore,
                  QObject *parent = nullptr);
    ~BackendClient() override;

    QUrl projectURL() const { return m_projectURL; }

    Query from(const QString &table);
    QCoro::Task<QJsonValue> rpc(const QString &name, const QJsonObject &params);
    // The remote function's answer as it came, for the caller to parse (rpcDecoded).
    QCoro::Task<QByteArray> rpcForBody(const QString &name, const QJsonObject &params);
    template<class T>
    QCoro::Task<QList<T>> rpcDecoded(const QString &name, const QJsonObject &params);

    Auth &auth() { return *m_auth; }
    Storage &storage() { return *m_storage; }

    // The process-wide network access manager of backend calls, without a
    // disk cache (images have their own, with one).
    static QNetworkAccessManager *network();

    // URLs under the three services; the path must already be percent-encoded.
    QUrl restURL(const QString &encodedPath) const;
    QUrl authURL(const QString &encodedPath) const;
    QUrl storageURL(const QString &encodedPath) const;

    // Sends one request with the key and the bearer token. Throws
    // BackendError for a transport failure or a status outside 2xx.
    QCoro::Task<BackendResponse> send(BackendRequest request);

    // How long a request may go without any data from the server before it
    // fails with a message saying so (30 seconds unless set).
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // How long after a request whose answer never came the server may still
    // carry it out (a minute unless set): past that, what it has not done it
    // never will. The backend ends a request's statement 3 s (anon) or 8 s
    // (signed in) after the request reached it, and refuses one that waited
    // there longer; the lifetime stays well above those limits because it
    // counts from when the answer was given up, and the request may have
    // spent part of that time still on its way.
    std::chrono::milliseconds requestLifetime() const { return m_requestLifetime; }
    void setRequestLifetime(std::chrono::milliseconds lifetime) { m_requestLifetime = lifetime; }

    // A JSON answer body (object, array or scalar; empty means null), with
    // integers kept exact to 64 bits. Throws BackendError when unreadable.
    static QJsonValue parseJson(const QByteArray &body);

private:
    QUrl serviceURL(const char *service, const QString &encodedPath) const;

    QUrl m_projectURL;
    QString m_anonKey;
    Auth *m_auth = nullptr;
    Storage *m_storage = nullptr;
    std::chrono::milliseconds m_requestTimeout{30'000};
    std::chrono::milliseconds m_requestLifetime{60'000};
};

template<class T>
QCoro::Task<QList<T>> BackendClient::rpcDecoded(const QString &name, const QJsonObject &params)
{
    const QByteArray body = co_await rpcForBody(name, params);
    co_return decodedOrThrow<QList<T>>([&] { return decodeRecordsOfBody<T>(body); });
}
