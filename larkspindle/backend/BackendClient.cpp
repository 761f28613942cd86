#include "backend/BackendClient.h"

#include "backend/Auth.h"
#include "backend/BackendError.h"
#include "backend/SessionStore.h"
#include "backend/Storage.h"
#include "backend/UrlEncoding.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <coroutine>
#include <cstring>

namespace {

// The body of a write, readable once. Qt's HTTP/1 layer re-sends a request on
// its own when the connection drops before the answer's status line (up to
// twice), even when the server already carried the request out; before a
// re-send it rewinds the body, and a body that cannot rewind makes it fail
// the request instead (ContentReSendError). Qt must not buffer the body
// itself for this, so the request also carries its length and
// DoNotBufferUploadDataAttribute.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_data.size() - m_position);
        std::memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

// Waits for a reply to finish and goes on at once, from its finished signal.
// QCoro's own wait goes on from a queued call, behind whatever the event loop
// has waiting by then: at start-up that is the window's first paint, so the
// next request of sign-in would leave only after it.
class ReplyFinished
{
public:
    explicit ReplyFinished(QNetworkReply *reply)
        : m_reply(reply)
    {
    }

    bool await_ready() const noexcept { return m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_connection = QObject::connect(
            m_reply, &QNetworkReply::finished, m_reply,
            [this, waiting] {
                QObject::disconnect(m_connection);
                waiting.resume();
            },
            Qt::DirectConnection);
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply *m_reply;
    QMetaObject::Connection m_connection;
};

// Only requests that change nothing may be sent twice.
bool isIdempotent(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

// Failures before anything was sent: the request cannot have been carried out.
bool failedBeforeSending(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

QString transportErrorDescription(const QNetworkReply &reply, std::chrono::milliseconds timeout)
{
    switch (reply.error()) {
    // The reply is only ever cancelled by its transfer timeout.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError: {
        const auto seconds = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
        return QCoreApplication::translate("BackendClient",
                                           "The server did not answer within %1 s. Check your connection and "
                                           "try again.")
            .arg(seconds);
    }
    case QNetworkReply::SslHandshakeFailedError:
        return QCoreApplication::translate("BackendClient", "A secure connection to the server could not be made.");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        return QCoreApplication::translate("BackendClient", "The connection to the server was lost before it answered.");
    default:
        return QCoreApplication::translate("BackendClient", "Could not reach the server: %1").arg(reply.errorString());
    }
}

// Appends what `reply` holds to `received`, reserving the announced length
// first (up to a bound: the header is the server's word, not the data).
void takeAvailable(QNetworkReply &reply, QByteArray &received)
{
    constexpr qint64 largestReservation = 64 * 1024 * 1024;
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    if (received.isEmpty()) {
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        received.reserve(qsizetype(std::max(std::min(length, largestReservation), available)));
    }
    const qsizetype had = received.size();
    received.resize(had + qsizetype(available));
    const qint64 read = reply.read(received.data() + had, available);
    received.resize(had + qsizetype(std::max<qint64>(read, 0)));
}

} // namespace

BackendClient::BackendClient(QUrl projectURL, QString anonKey, std::unique_ptr<SessionStore> sessionStore,
                             QObject *parent)
    : QObject(parent)
    , m_projectURL(std::move(projectURL))
    , m_anonKey(std::move(anonKey))
{
    m_auth = new Auth(this, m_anonKey, std::move(sessionStore));
    m_storage = new Storage(this);
}

BackendClient::~BackendClient() = default;

Query BackendClient::from(const QString &table)
{
    return Query(this, table);
}

QCoro::Task<QJsonValue> BackendClient::rpc(const QString &name, const QJsonObject &params)
{
    const QByteArray body = co_await rpcForBody(name, params);
    co_return parseJson(body);
}

QCoro::Task<QByteArray> BackendClient::rpcForBody(const QString &name, const QJsonObject &params)
{
    BackendRequest request;
    request.method = "POST";
    request.url = restURL(QString::fromLatin1("rpc/") + UrlEncoding::component(name));
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    request.body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const BackendResponse response = co_await send(std::move(request));
    co_return response.body;
}

QNetworkAccessManager *BackendClient::network()
{
    // Process-wide and owned by the application object, so a reply outlives
    // the client that sent it, and destroyed on the GUI thread before Qt
    // shuts down. No disk cache: backend answers are never kept, and a
    // manager with one looks on disk, for every request sent with a verb of
    // its own (all of ours), for a cached copy to drop.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

QUrl BackendClient::serviceURL(const char *service, const QString &encodedPath) const
{
    QUrl url = m_projectURL;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QLatin1Char('/') + QLatin1String(service) + QLatin1Char('/') + encodedPath,
                QUrl::StrictMode);
    return url;
}

QUrl BackendClient::restURL(const QString &encodedPath) const
{
    return serviceURL("rest/v1", encodedPath);
}

QUrl BackendClient::authURL(const QString &encodedPath) const
{
    return serviceURL("auth/v1", encodedPath);
}

QUrl BackendClient::storageURL(const QString &encodedPath) const
{
    return serviceURL("storage/v1", encodedPath);
}

QCoro::Task<BackendResponse> BackendClient::send(BackendRequest request)
{
    // Not a conditional expression: g++ 12 mishandles co_await inside one.
    QString token;
    if (request.bearerToken)
        token = *request.bearerToken;
    else if (request.sessionUserId)
        token = co_await m_auth->bearerTokenOf(*request.sessionUserId);
    else
        token = co_await m_auth->bearerToken();

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    networkRequest.setRawHeader("apikey", m_anonKey.toUtf8());
    networkRequest.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Answers hold private data and must not land in the disk cache.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect would carry the key and token elsewhere; treat it as an error.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::chrono::milliseconds timeout = request.timeout.value_or(m_requestTimeout);
    networkRequest.setTransferTimeout(int(timeout.count()));

    QNetworkReply *sent = nullptr;
    if (isIdempotent(request.method) && request.body.isEmpty()) {
        // Without a body to read Qt sends the request at once, from the HTTP
        // thread.
        sent = network()->sendCustomRequest(networkRequest, request.method);
    } else {
        if (isIdempotent(request.method)) {
            sent = network()->sendCustomRequest(networkRequest, request.method, request.body);
        } else {
            networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
            auto *body = new OneShotBody(request.body);
            sent = network()->sendCustomRequest(networkRequest, request.method, body);
            body->setParent(sent);
        }
        // With a body (even empty) Qt starts the request from the event loop,
        // behind whatever is waiting there: at start-up the first window's
        // building, later the repaints of the view that asked (a remote
        // function's read left a few milliseconds late). Started here, it
        // leaves at once.
        QCoreApplication::sendPostedEvents(sent, QEvent::MetaCall);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(sent, [](QNetworkReply *r) { r->deleteLater(); });
    // The answer is taken as it arrives, into one buffer of its announced
    // length: a list's answer of megabytes is then not copied in one go at its end.
    const auto received = std::make_shared<QByteArray>();
    QObject::connect(sent, &QIODevice::readyRead, sent, [received, sent] { takeAvailable(*sent, *received); });
    co_await ReplyFinished(reply.get());

    // Codes below 100 are failures of the connection itself (refused, reset,
    // timed out), even when a status line had already arrived; so is a
    // request Qt would have had to send a second time.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error > QNetworkReply::NoError && error < 100)
        || error == QNetworkReply::ContentReSendError) {
        if (failedBeforeSending(error))
            throw BackendError(transportErrorDescription(*reply, timeout));
        throw BackendError::outcomeUnknown(transportErrorDescription(*reply, timeout));
    }

    BackendResponse response;
    response.httpStatus = status.toInt();
    takeAvailable(*reply, *received);
    response.body = std::move(*received);
    if (response.httpStatus < 200 || response.httpStatus > 299) {
        throw BackendError::fromResponse(response.httpStatus, response.body,
                                         reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    }
    co_return response;
}

QJsonValue BackendClient::parseJson(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QJsonValue();

    // QJsonDocument reads only objects and arrays; a remote function may
    // answer a bare number or text, so such an answer is read inside [ ].
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(container ? trimmed : '[' + trimmed + ']', &error);
    if (error.error != QJsonParseError::NoError) {
        throw BackendError(QCoreApplication::translate("BackendClient", "The server's answer is not valid JSON: %1.")
                               .arg(error.errorString()));
    }
    if (!container)
        return document.array().first();
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}
