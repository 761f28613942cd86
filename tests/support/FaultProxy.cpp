/*
 * Relays HTTP between test clients and the backend, with one backend socket per client socket, and
 * spoils exchanges as the armed rules say. Client bytes are gathered into whole requests and
 * matched against the rules, which answer or park a request at once or leave marks on the
 * connection for the coming answer. Backend bytes wait out an optional delay before those marks
 * are applied. Process-wide lists of live proxies and of leftovers from destroyed ones let unmet
 * rules be reported at any time.
 */
#include "FaultProxy.h"
#include "TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

// Freed only in the proxy's destructor, even when both sockets closed long before, because timers,
// socket handlers and m_held keep plain pointers to it.
struct FaultProxy::Connection
{
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray pending;         // client bytes not yet split into requests
    bool dropNextAnswer = false;
    QByteArray replacement;     // sent instead of the next answer, when not empty
    std::chrono::milliseconds answerDelay{0};   // of the next answer
    bool holding = false;       // an answer waits out its delay in `held`
    QByteArray held;
    bool upstreamClosed = false;   // while an answer was held
    // Once true, client bytes are left unread, backend bytes are thrown away and finish() does
    // nothing. Only release() still writes upstream, for a request whose client was cut off.
    bool finished = false;
};

namespace {

QList<FaultProxy *> &liveProxies()
{
    static QList<FaultProxy *> proxies;
    return proxies;
}

// Rules no request met, of proxies gone before anybody asked: (armed by, description).
QList<std::pair<QString, QString>> &unmetOfGoneProxies()
{
    static QList<std::pair<QString, QString>> unmet;
    return unmet;
}

} // namespace

FaultProxy::FaultProxy(const QUrl &upstream, QObject *parent)
    : QObject(parent)
    , m_upstream(upstream)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which url() reads back.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FaultProxy: cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, &FaultProxy::accept);
    liveProxies().append(this);
}

FaultProxy::~FaultProxy()
{
    liveProxies().removeAll(this);
    // Remaining still equal to count means the rule never matched; one armed for 2 and met once is
    // not reported. The text is copied out because the rules go with the proxy.
    for (const Rule &rule : std::as_const(m_rules))
        if (rule.remaining == rule.count)
            unmetOfGoneProxies().append({rule.armedBy, QString::fromLatin1(rule.method) + ' ' + rule.pathPrefix});
    for (Connection *connection : std::as_const(m_connections)) {
        // abort() emits disconnected, whose handlers use the connection, so it is deleted only
        // after both sockets are shut. The sockets belong to the server, the upstream one through
        // its client, and go with it.
        connection->client->abort();
        connection->upstream->abort();
        delete connection;
    }
}

QUrl FaultProxy::url() const
{
    QUrl url = m_upstream;
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    return url;
}

void FaultProxy::arm(Rule rule)
{
    rule.count = rule.remaining;
    rule.armedBy = currentTestName();
    m_rules.append(std::move(rule));
}

void FaultProxy::dropAnswer(const QByteArray &method, const QString &pathPrefix, int count,
                            std::chrono::milliseconds after)
{
    arm(Rule{method, pathPrefix, {}, count, false, after});
}

void FaultProxy::delayAnswer(const QByteArray &method, const QString &pathPrefix, std::chrono::milliseconds delay,
                             int count)
{
    arm(Rule{method, pathPrefix, {}, count, false, delay, false});
}

void FaultProxy::answerWith(const QByteArray &method, const QString &pathPrefix, const QByteArray &rawAnswer, int count)
{
    // Forward stays false, so the canned answer is sent without asking the backend. An empty
    // rawAnswer makes this the same rule as dropAnswer() without a delay.
    arm(Rule{method, pathPrefix, rawAnswer, count});
}

void FaultProxy::replaceAnswer(const QByteArray &method, const QString &pathPrefix, const QByteArray &rawAnswer,
                               int count)
{
    arm(Rule{method, pathPrefix, rawAnswer, count, true});
}

QStringList FaultProxy::faultsNeverMet(const QString &exceptArmedBy)
{
    QStringList out;
    const auto describe = [](const QString &armedBy, const QString &what) {
        return QStringLiteral("%1 (armed by %2)").arg(what, armedBy);
    };
    for (FaultProxy *proxy : std::as_const(liveProxies())) {
        // The predicate reports as well as decides: with count 3, a rule with 3 remaining is
        // listed and removed, one with 2 remaining is removed silently.
        proxy->m_rules.removeIf([&](const Rule &rule) {
            if (rule.armedBy == exceptArmedBy)
                return false;
            if (rule.remaining == rule.count)
                out.append(describe(rule.armedBy, QString::fromLatin1(rule.method) + ' ' + rule.pathPrefix));
            return true;
        });
    }
    unmetOfGoneProxies().removeIf([&](const std::pair<QString, QString> &gone) {
        if (gone.first == exceptArmedBy)
            return false;
        out.append(describe(gone.first, gone.second));
        return true;
    });
    return out;
}

void FaultProxy::hold(const QByteArray &method, const QString &pathPrefix, bool loseAnswer, int count)
{
    // In a holding rule, forward says whether the client stays connected to wait for its answer.
    Rule rule{method, pathPrefix, {}, count, !loseAnswer};
    rule.hold = true;
    arm(std::move(rule));
}

void FaultProxy::release(const QByteArray &method, const QString &pathPrefix)
{
    for (qsizetype i = 0; i < m_held.size();) {
        const Held &held = m_held[i];
        if (held.seen.method != method || !held.seen.path.startsWith(pathPrefix)) {
            ++i;
            continue;
        }
        held.connection->upstream->write(held.request);
        // Removal moves the next entry into place i, so i advances only past entries that stay.
        m_held.removeAt(i);
    }
}

int FaultProxy::requestCount(const QByteArray &method, const QString &pathPrefix) const
{
    int count = 0;
    for (const Seen &seen : m_seen)
        count += seen.method == method && seen.path.startsWith(pathPrefix);
    return count;
}

void FaultProxy::accept()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        auto *connection = new Connection;
        connection->client = client;
        connection->upstream = new QTcpSocket(client);
        m_connections.append(connection);
        connect(client, &QTcpSocket::readyRead, this, [this, connection] { readClient(connection); });
        connect(client, &QTcpSocket::disconnected, this, [this, connection] { finish(connection); });
        connect(connection->upstream, &QTcpSocket::readyRead, this, [this, connection] { readUpstream(connection); });
        connect(connection->upstream, &QTcpSocket::disconnected, this, [this, connection] {
            // A held answer still reaches the client when its delay is over.
            if (connection->holding)
                connection->upstreamClosed = true;
            else
                finish(connection);
        });
        // Only the port is taken from the upstream URL, which must name one, as QUrl::port() gives
        // -1 otherwise.
        connection->upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstream.port()));
    }
}

void FaultProxy::readClient(Connection *connection)
{
    if (connection->finished)
        return;
    connection->pending += connection->client->readAll();
    // One whole request at a time: head, then as many body bytes as it announced.
    for (;;) {
        const qsizetype headEnd = connection->pending.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = connection->pending.left(headEnd);
        qsizetype bodyLength = 0;
        const QList<QByteArray> lines = head.split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                bodyLength = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 covers the blank line that ends the head. With headEnd 60 and Content-Length 5 the
        // request is 69 bytes; a shorter buffer waits for the next readyRead. Without that header
        // the body counts as empty.
        const qsizetype total = headEnd + 4 + bodyLength;
        if (connection->pending.size() < total)
            return;
        const QByteArray request = connection->pending.left(total);
        connection->pending.remove(0, total);

        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QString path = QString::fromLatin1(requestLine.value(1)).section(QLatin1Char('?'), 0, 0);
        m_seen.append(Seen{method, path});

        for (Rule &rule : m_rules) {
            // The first match in arming order takes the request. A used-up rule is passed over,
            // which gives a later one for the same path its turn.
            if (rule.remaining <= 0 || rule.method != method || !path.startsWith(rule.pathPrefix))
                continue;
            --rule.remaining;
            if (rule.hold) {
                m_held.append(Held{connection, m_seen.last(), request});
                if (!rule.forward) {
                    // The client hears nothing more; the backend gets the request once it is released.
                    connection->finished = true;
                    // Finished is set before this because abort() emits disconnected, and finish()
                    // would otherwise close the upstream socket that release() still has to write
                    // to.
                    connection->client->abort();
                }
                return;
            }
            connection->answerDelay = rule.delay;
            if (rule.forward) {
                connection->replacement = rule.rawAnswer;
                break;
            }
            if (!rule.rawAnswer.isEmpty()) {
                connection->client->write(rule.rawAnswer);
                connection->client->flush();
                connection->client->disconnectFromHost();
                connection->finished = true;
                connection->upstream->abort();
                return;
            }
            connection->dropNextAnswer = rule.drop;
            break;
        }
        connection->upstream->write(request);
    }
}

void FaultProxy::readUpstream(Connection *connection)
{
    // Read even when finished, so that the answer to a request released after its client was cut
    // off is discarded.
    const QByteArray bytes = connection->upstream->readAll();
    if (connection->finished)
        return;
    if (connection->holding) {
        connection->held += bytes;
        return;
    }
    if (connection->answerDelay.count() > 0) {
        connection->holding = true;
        connection->held = bytes;
        // The delay runs from the answer's first bytes and is cleared here, so it serves one
        // answer. With 200 ms, a part arriving at 50 ms joins `held` and both go out at 200; later
        // parts pass straight through.
        QTimer::singleShot(std::exchange(connection->answerDelay, std::chrono::milliseconds(0)), this,
                           [this, connection] {
                               connection->holding = false;
                               if (connection->finished)
                                   return;
                               answer(connection, std::exchange(connection->held, QByteArray()));
                               // finish() was put off during the wait, as it would have closed the
                               // client before these bytes were written.
                               if (connection->upstreamClosed)
                                   finish(connection);
                           });
        return;
    }
    answer(connection, bytes);
}

void FaultProxy::answer(Connection *connection, const QByteArray &bytes)
{
    if (!connection->replacement.isEmpty()) {
        // The backend has carried the request out; the client hears something else.
        connection->finished = true;
        connection->client->write(connection->replacement);
        connection->client->flush();
        connection->client->disconnectFromHost();
        connection->upstream->abort();
        return;
    }
    if (connection->dropNextAnswer) {
        // The backend has carried the request out; the client never hears of it.
        connection->finished = true;
        connection->client->abort();
        connection->upstream->abort();
        return;
    }
    connection->client->write(bytes);
}

// Runs when either side disconnects, and closes the other. Marking comes first, since closing can
// emit disconnected and lead back here. Unlike abort(), disconnectFromHost() sends buffered bytes
// first, so an answer just relayed is not cut short.
void FaultProxy::finish(Connection *connection)
{
    if (!connection->finished) {
        connection->finished = true;
        if (connection->client->state() != QAbstractSocket::UnconnectedState)
            connection->client->disconnectFromHost();
        if (connection->upstream->state() != QAbstractSocket::UnconnectedState)
            connection->upstream->disconnectFromHost();
    }
}
