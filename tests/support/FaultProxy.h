#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

class QTcpServer;
class QTcpSocket;

// A plain HTTP/1.1 proxy on the loopback address in front of the local
// backend that damages chosen answers: a request it is told about reaches the
// backend (which carries it out), but the client's connection is closed as
// soon as the answer starts (or a while after), the answer comes late, or the
// client gets a canned answer instead; or a request waits in the proxy until
// the test lets it go on. It counts every request it saw. Runs in the test's
// own event loop. A rule no request met fails the test that armed it, as the
// backend's own faults do (see BackendTest and DevBackend::reset).
class FaultProxy : public QObject
{
public:
    explicit FaultProxy(const QUrl &upstream, QObject *parent = nullptr);
    ~FaultProxy() override;

    // The address to give the client instead of the backend's.
    QUrl url() const;

    // The next `count` requests of this method whose path starts with the
    // prefix reach the backend; their connection closes before the answer,
    // `after` the answer came (the client waits that long in vain).
    void dropAnswer(const QByteArray &method, const QString &pathPrefix, int count = 1,
                    std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // The next `count` such requests reach the backend; its answer reaches the
    // client `delay` after it came.
    void delayAnswer(const QByteArray &method, const QString &pathPrefix, std::chrono::milliseconds delay,
                     int count = 1);
    // The next `count` such requests never reach the backend: the client gets
    // this raw HTTP answer (status line, headers, body) and the connection closes.
    void answerWith(const QByteArray &method, const QString &pathPrefix, const QByteArray &rawAnswer, int count = 1);
    // The next `count` such requests reach the backend; once it answers, the
    // client gets this raw HTTP answer instead and the connection closes.
    void replaceAnswer(const QByteArray &method, const QString &pathPrefix, const QByteArray &rawAnswer,
                       int count = 1);

    // The next `count` such requests wait in the proxy until release(). With
    // `loseAnswer` the client's connection closes at once: the client does not
    // know whether its request was carried out, while it may still reach the
    // backend later. Otherwise the answer comes after the release.
    void hold(const QByteArray &method, const QString &pathPrefix, bool loseAnswer = false, int count = 1);
    // Sends the held requests of this method whose path starts with the prefix
    // on to the backend, oldest first.
    void release(const QByteArray &method, const QString &pathPrefix);
    // How many requests wait in the proxy now.
    int heldCount() const { return int(m_held.size()); }

    // Requests of this method whose path starts with the prefix, so far.
    int requestCount(const QByteArray &method, const QString &pathPrefix) const;

    // The rules armed on any proxy that no request met at all, as "METHOD
    // prefix (armed by test [row])", leaving out those the test named armed;
    // forgets the others, met or not, so they cannot meet a later test's requests.
    static QStringList faultsNeverMet(const QString &exceptArmedBy = {});

private:
    struct Rule
    {
        QByteArray method;
        QString pathPrefix;
        QByteArray rawAnswer;   // empty: forward, then drop the answer
        int remaining = 0;
        bool forward = false;   // with rawAnswer: forward, then answer with it
        std::chrono::milliseconds delay{0};
        bool drop = true;       // without rawAnswer: drop (else only delay) the answer
        int count = 0;
        QString armedBy;
        bool hold = false;      // wait for release(); with forward false the client's connection closes at once
    };
    struct Seen
    {
        QByteArray method;
        QString path;
    };
    struct Connection;

    void arm(Rule rule);
    void accept();
    void readClient(Connection *connection);
    void readUpstream(Connection *connection);
    void answer(Connection *connection, const QByteArray &bytes);
    void finish(Connection *connection);

    QUrl m_upstream;
    QTcpServer *m_server = nullptr;
    QList<Rule> m_rules;
    QList<Seen> m_seen;
    struct Held
    {
        Connection *connection = nullptr;
        Seen seen;
        QByteArray request;
    };
    QList<Held> m_held;
    QList<Connection *> m_connections;
};
