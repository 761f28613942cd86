#pragma once

#include "GatewayRequest.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for the gateway. One thread owns every connection
// and reads request heads and bodies without blocking; a request goes to a
// worker only once it is complete, so slow senders and idle keep-alive
// connections never hold a worker. The head of a request must arrive within
// a deadline, bodies are read into one buffer of their declared length, and
// the bodies held at once stay within a byte budget (readers wait for room).
class HttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        QByteArray body;
        std::string remoteAddress;
        // When the whole head had arrived: what a request's time limit counts from.
        std::chrono::steady_clock::time_point received;

        // Case-insensitive; empty when absent.
        std::string header(const char *name) const;
    };

    struct Limits
    {
        int headDeadlineMs = 10'000;     // first byte of a request to the end of its head
        int idleTimeoutMs = 60'000;      // a kept-alive connection with no request under way
        int stallTimeoutMs = 30'000;     // no progress while reading a body or writing an answer
        qsizetype maxTarget = 16 * 1024; // request line; longer is 414
        qsizetype maxHead = 64 * 1024;   // whole head; longer is 431
        qint64 bodyBudget = 256LL * 1024 * 1024;
        int workers = 16;
        int maxConnections = 2048;
    };

    // Decides on a complete head before its body is read: the largest body it
    // takes, or an answer that refuses the request at once.
    struct HeadDecision
    {
        qint64 maxBody = 0;
        std::optional<GatewayResponse> refusal;
    };
    using HeadCheck = std::function<HeadDecision(const Request &)>;
    using Handler = std::function<GatewayResponse(Request &)>;
    // The answer to a request the server itself refuses (status and message).
    using ErrorBody = std::function<GatewayResponse(const Request &, int status, const QString &message)>;

    HttpServer(Limits limits, HeadCheck headCheck, Handler handler, ErrorBody errorBody);
    ~HttpServer();

    // Binds to 127.0.0.1; port 0 picks a free port. Returns the port or -1.
    int bind(int port);
    // Serves until stop(); returns false when the server could not run.
    bool run();
    void stop();

private:
    struct Connection;
    struct Job
    {
        std::uint64_t connection = 0;
        Request request;
        bool keepAlive = true;
    };
    struct Done
    {
        std::uint64_t connection;
        QByteArray bytes;
        bool close;
    };

    void loop();
    void accept();
    void onReadable(Connection &c);
    void onWritable(Connection &c);
    void parseHead(Connection &c);
    void startBody(Connection &c);
    void finishRequest(Connection &c);
    void respondDirectly(Connection &c, const GatewayResponse &response, bool close);
    void refuse(Connection &c, int status, const QString &message);
    void queueBytes(Connection &c, QByteArray bytes, bool close);
    void afterWrite(Connection &c);
    void closeConnection(Connection &c);
    void watch(Connection &c, bool read, bool write);
    void checkTimers();
    void collectDone();
    void grantBudget();
    void worker();
    static QByteArray serialize(const Request &request, const GatewayResponse &response, bool close);

    Limits m_limits;
    HeadCheck m_headCheck;
    Handler m_handler;
    ErrorBody m_errorBody;

    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::map<int, std::uint64_t> m_byFd;
    std::uint64_t m_nextId = 1;
    bool m_acceptPaused = false;
    qint64 m_budgetUsed = 0;
    std::deque<std::uint64_t> m_budgetWaiters;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::deque<Job> m_jobs;
    std::vector<Done> m_done;
    std::vector<std::thread> m_workers;
};
