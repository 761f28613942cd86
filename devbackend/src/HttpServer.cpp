/*
 * Serves HTTP/1.x on the loopback interface with one epoll loop and a pool of worker threads. The
 * loop alone owns the connections and moves each through its states: read a head, read the body,
 * wait for a worker, write the answer, then start over or drain and close. A complete request goes
 * as a Job through m_jobs to a worker, which runs the handler and returns the serialized bytes
 * through m_done, waking the loop by eventfd; m_mutex guards both queues. Bodies reserve their
 * size from a shared budget before they are read. Call bind() before run(), which blocks until
 * stop().
 */
#include "HttpServer.h"

#include <QString>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// These keys share the epoll data field with connection ids, so no connection may ever have id 0
// or 1.
constexpr std::uint64_t listenKey = 0;
constexpr std::uint64_t wakeKey = 1;
// Longest time a connection that has sent its last answer may linger before it is closed.
constexpr int drainMs = 2000;

bool equalsIgnoringCase(const std::string &a, const char *b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(uchar(a[i])) != std::tolower(uchar(b[i])))
            return false;
    return true;
}

// A substring search that lowers only the value, so the token must be passed in lower case.
// "Keep-Alive, Upgrade" contains "keep-alive".
bool containsToken(const std::string &value, const char *token)
{
    std::string lowered(value);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return char(std::tolower(uchar(c))); });
    return lowered.find(token) != std::string::npos;
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// Strips only spaces and tabs, and returns a copy, so the result outlives the buffer that the view
// points into.
std::string trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// Accepts visible ASCII without HTTP separators. "Content-Length" passes; "Host " fails on its
// space, so a header with a space before the colon is refused, as is a folded continuation line.
bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (uchar(c) <= 32 || uchar(c) >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    return true;
}

} // namespace

// State of one client socket, touched by the loop thread only. Workers know a connection just by
// its id.
struct HttpServer::Connection
{
    // The usual path is Head, Body, Processing, Writing and back to Head. WaitBudget comes before
    // Body when the budget is taken, a request without a body skips Body, and Draining follows the
    // last answer.
    enum class State { Head, Body, WaitBudget, Processing, Writing, Draining };

    // Key in m_connections, in epoll events and in jobs. Unlike a descriptor, which the system
    // reuses after a close, it cannot lead a late event or result to a newer connection.
    std::uint64_t id = 0;
    int fd = -1;
    std::string remote;
    State state = State::Head;
    // Mirrors what epoll holds for fd, so watch() can choose between add, modify and no call at
    // all.
    bool registered = false;
    uint32_t events = 0;
    // Tells a head that has begun to arrive from an idle connection: the first is answered with
    // 408 on expiry, the second is closed silently.
    bool headStarted = false;
    // Its meaning follows the state, and each change of state that needs a new limit sets it. It
    // is ignored while Processing.
    Clock::time_point deadline;

    QByteArray in;  // received bytes not yet used (a head, or what followed a request)
    Request request;
    qint64 bodyLength = 0;
    qint64 bodyRead = 0;
    // This connection's share of m_budgetUsed. Whoever gives it back while the connection lives
    // must also set it to zero, or closeConnection() would subtract it again.
    qint64 reserved = 0;
    bool keepAlive = true;

    QByteArray out;
    qsizetype outPos = 0;
    bool closeAfterWrite = false;
};

// The first match wins when a header is repeated. An absent header and an empty one both give an
// empty string.
std::string HttpServer::Request::header(const char *name) const
{
    for (const auto &[key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

HttpServer::HttpServer(Limits limits, HeadCheck headCheck, Handler handler, ErrorBody errorBody)
    : m_limits(limits), m_headCheck(std::move(headCheck)), m_handler(std::move(handler)),
      m_errorBody(std::move(errorBody))
{
}

// Expects run() to have returned, since it joins the workers that would otherwise still use these
// members.
HttpServer::~HttpServer()
{
    for (auto &[id, c] : m_connections)
        ::close(c->fd);
    for (int fd : {m_listenFd, m_epollFd, m_wakeFd})
        if (fd >= 0)
            ::close(fd);
}

// Returns the port really bound, or -1 on failure. Port 0 lets the system choose a free one, which
// is why the address is read back at the end. A socket left by a failure is closed by the
// destructor.
int HttpServer::bind(int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 1024) != 0)
        return -1;
    socklen_t length = sizeof address;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

// Runs the loop on the calling thread and returns true once the loop has ended and the workers are
// joined; false means that it never started serving.
bool HttpServer::run()
{
    if (m_listenFd < 0)
        return false;
    // Room for every connection the server takes, beside the database and files.
    rlimit files {};
    // Raises the soft descriptor limit to the hard one. A failure is ignored, as accept() copes
    // with running out.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epollFd < 0 || m_wakeFd < 0)
        return false;
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = listenKey;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &event);
    event.data.u64 = wakeKey;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &event);
    for (int i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { worker(); });
    loop();
    {
        // Jobs not yet taken are dropped unanswered. Taking the mutex after m_stopping was set
        // also ensures that a worker has either seen the flag or is already waiting, so the
        // notification below reaches it.
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
    return true;
}

void HttpServer::stop()
{
    m_stopping = true;
    m_jobReady.notify_all();
    // The write ends a sleeping epoll_wait at once instead of after its timeout.
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void HttpServer::loop()
{
    std::vector<epoll_event> events(256);
    Clock::time_point lastTimerCheck = Clock::now();
    while (!m_stopping) {
        // The 100 ms timeout keeps the timers running when no socket has anything to report.
        const int n = ::epoll_wait(m_epollFd, events.data(), int(events.size()), 100);
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == listenKey) {
                accept();
                continue;
            }
            if (key == wakeKey) {
                // The counter is cleared before the results are collected. The other way round, a
                // result added in between would lose its wake-up. Several wake-ups may merge into
                // one, so collectDone() takes everything there is.
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &count, sizeof count);
                collectDone();
                continue;
            }
            // An earlier event of the same batch may have closed this connection, so it is looked
            // up again by id.
            const auto found = m_connections.find(key);
            if (found == m_connections.end())
                continue;
            Connection &c = *found->second;
            const uint32_t flags = events[i].events;
            // Only one handler runs per event, because either may destroy c. Hang-ups and errors
            // without EPOLLOUT go to onReadable(), where recv reports them.
            if (flags & EPOLLOUT)
                onWritable(c);
            else if (flags & (EPOLLIN | EPOLLHUP | EPOLLERR))
                onReadable(c);
        }
        if (Clock::now() - lastTimerCheck > std::chrono::milliseconds(100)) {
            checkTimers();
            lastTimerCheck = Clock::now();
        }
    }
}

// Takes all pending connections until accept4 fails, normally with EAGAIN because the queue is
// empty.
void HttpServer::accept()
{
    for (;;) {
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: stop accepting until a connection closes, rather than spin.
                ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_listenFd, nullptr);
                m_acceptPaused = true;
            }
            return;
        }
        // Over the limit the client is accepted and closed at once; left in the queue it would
        // keep the level-triggered listener ready and the loop busy.
        if (int(m_connections.size()) >= m_limits.maxConnections) {
            ::close(fd);
            continue;
        }
        // Answers go out as soon as they are written, not after the peer's delayed acknowledgement.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->id = ++m_nextId;
        c->fd = fd;
        char text[INET6_ADDRSTRLEN] = {};
        if (peer.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&peer)->sin_addr, text, sizeof text);
        else if (peer.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr, text, sizeof text);
        c->remote = text;
        c->deadline = Clock::now() + std::chrono::milliseconds(m_limits.idleTimeoutMs);
        // The reference stays valid after the move, since the map takes over the pointer and the
        // object itself stays where it is.
        Connection &ref = *c;
        m_connections.emplace(c->id, std::move(c));
        watch(ref, true, false);
    }
}

// Makes the epoll registration match what the current state waits for. Asking again for the same
// events costs no system call.
void HttpServer::watch(Connection &c, bool read, bool write)
{
    const uint32_t wanted = (read ? uint32_t(EPOLLIN | EPOLLRDHUP) : 0u) | (write ? uint32_t(EPOLLOUT) : 0u);
    if (!wanted) {
        // Unregistered entirely: a hang-up must not wake the loop over and over while a worker answers.
        if (c.registered)
            ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        c.registered = false;
        c.events = 0;
        return;
    }
    if (c.registered && c.events == wanted)
        return;
    epoll_event event {};
    event.events = wanted;
    event.data.u64 = c.id;
    ::epoll_ctl(m_epollFd, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event);
    c.registered = true;
    c.events = wanted;
}

// Reads according to the state. c may be destroyed on return, so callers must not use it
// afterwards.
void HttpServer::onReadable(Connection &c)
{
    using State = Connection::State;
    // What arrives now is thrown away; the peer's end of stream or an error completes the close.
    if (c.state == State::Draining) {
        char scrap[16384];
        const ssize_t n = ::recv(c.fd, scrap, sizeof scrap, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            closeConnection(c);
        return;
    }
    if (c.state == State::Body) {
        // Reads straight into the preallocated body and never past its end, so a following request
        // stays in the socket. The deadline is not renewed here: it covers the whole body, however
        // slowly it trickles in.
        while (c.bodyRead < c.bodyLength) {
            const ssize_t n = ::recv(c.fd, c.request.body.data() + c.bodyRead, size_t(c.bodyLength - c.bodyRead), 0);
            if (n > 0) {
                c.bodyRead += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            closeConnection(c);
            return;
        }
        finishRequest(c);
        return;
    }
    if (c.state != State::Head)
        return;
    // One read per event is enough: epoll is level-triggered and reports what is left, and other
    // connections get their turn in between.
    char buffer[65536];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeConnection(c);
        return;
    }
    if (n < 0)
        return;
    c.in.append(buffer, n);
    parseHead(c);
}

// Called again whenever more bytes arrive, it starts over from the beginning of c.in until the
// blank line that ends the head is there. Then it checks the head and goes on to the body. Each
// refusal must be followed by a return, as c may be gone.
void HttpServer::parseHead(Connection &c)
{
    // Empty lines between requests are allowed.
    qsizetype skip = 0;
    while (skip + 1 < c.in.size() && c.in[skip] == '\r' && c.in[skip + 1] == '\n')
        skip += 2;
    if (skip)
        c.in.remove(0, skip);
    if (c.in.isEmpty())
        return;
    // The deadline is set once per head, at its first bytes, so sending a little at a time does
    // not extend it.
    if (!c.headStarted) {
        c.headStarted = true;
        c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.headDeadlineMs);
    }
    c.request = Request();
    c.request.remoteAddress = c.remote;
    const qsizetype end = c.in.indexOf("\r\n\r\n");
    const qsizetype lineEnd = c.in.indexOf("\r\n");
    // The limit applies to the whole request line, method and version included. Before its end has
    // arrived, the bytes so far are measured, so an endless line is refused early.
    if ((lineEnd < 0 ? c.in.size() : lineEnd) > m_limits.maxTarget) {
        refuse(c, 414, "The request address is too long");
        return;
    }
    if (end < 0) {
        if (c.in.size() > m_limits.maxHead)
            refuse(c, 431, "The request header fields are too large");
        return;
    }
    if (end > m_limits.maxHead) {
        refuse(c, 431, "The request header fields are too large");
        return;
    }
    const QByteArray head = c.in.left(end);
    // Removes the head and its blank line; what remains is body or the next request. For "GET /
    // HTTP/1.1", "Host: a" and a blank line, end is 23 and 27 bytes go.
    c.in.remove(0, end + 4);
    c.request.received = Clock::now();
    // Splitting at '\n' leaves a '\r' on all lines but the last, hence the trimming here and the
    // chop below.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Exactly two single spaces are required: a doubled space yields an empty fourth part and is
    // refused.
    if (requestLine.size() != 3 || !isToken(requestLine[0].toStdString())) {
        refuse(c, 400, "The request line is malformed");
        return;
    }
    c.request.method = requestLine[0].toStdString();
    c.request.target = requestLine[1].toStdString();
    const QByteArray version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        refuse(c, 505, "Only HTTP/1.0 and HTTP/1.1 are supported");
        return;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(std::string_view(line.constData(), size_t(colon)))) {
            refuse(c, 400, "A request header line is malformed");
            return;
        }
        c.request.headers.emplace_back(std::string(line.constData(), size_t(colon)),
                                       trimmed(std::string_view(line.constData() + colon + 1,
                                                                size_t(line.size() - colon - 1))));
    }
    const std::string connection = c.request.header("Connection");
    // HTTP/1.1 connections persist unless the client says close; HTTP/1.0 ones close unless it
    // asks for keep-alive.
    c.keepAlive = version == "HTTP/1.1" ? !containsToken(connection, "close") : containsToken(connection, "keep-alive");

    // Without a length the end of the body would be unknown, and its bytes would be taken for the
    // next request.
    if (!c.request.header("Transfer-Encoding").empty()) {
        refuse(c, 411, "Chunked request bodies are not supported: send Content-Length");
        return;
    }
    c.bodyLength = 0;
    std::string lengthText;
    for (const auto &[name, value] : c.request.headers) {
        if (!equalsIgnoringCase(name, "Content-Length"))
            continue;
        // Only digits, at most 15 of them, so stoll below cannot overflow. Repeated headers pass
        // if their text is identical: "5" twice is accepted, "5" and "05" are not.
        if (value.empty() || value.size() > 15 || !std::all_of(value.begin(), value.end(), ::isdigit)
            || (!lengthText.empty() && lengthText != value)) {
            refuse(c, 400, "Content-Length is not valid");
            return;
        }
        lengthText = value;
    }
    if (!lengthText.empty())
        c.bodyLength = std::stoll(lengthText);

    // Asked before any of the body is awaited or budget reserved, so a refused upload costs no
    // memory for its body.
    HeadDecision decision = m_headCheck(c.request);
    if (decision.refusal) {
        // A refused request without a body may keep its connection. With one, the connection must
        // close, since the unread body would be parsed as the next head.
        respondDirectly(c, *decision.refusal, c.bodyLength > 0 || !c.keepAlive);
        return;
    }
    if (c.bodyLength > decision.maxBody) {
        refuse(c, 413, QStringLiteral("The request body is larger than %1 bytes").arg(decision.maxBody));
        return;
    }
    if (c.bodyLength > 0 && containsToken(c.request.header("Expect"), "100-continue")) {
        static const char interim[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = ::send(c.fd, interim, sizeof interim - 1, MSG_NOSIGNAL);
    }
    startBody(c);
}

// Reserves budget and allocates the body, or queues the connection until grantBudget() calls this
// again. Needs bodyLength set and any early body bytes still in c.in.
void HttpServer::startBody(Connection &c)
{
    if (c.bodyLength == 0) {
        finishRequest(c);
        return;
    }
    // With nothing reserved, any body is let through, so one larger than the whole budget is not
    // stuck forever. With a budget of 100 and 80 in use, a body of 30 waits until at most 70 is
    // used.
    if (m_budgetUsed > 0 && m_budgetUsed + c.bodyLength > m_limits.bodyBudget) {
        c.state = Connection::State::WaitBudget;
        c.deadline = Clock::now() + std::chrono::milliseconds(2 * m_limits.stallTimeoutMs);
        // Not reading leaves further bytes in the system's buffers, so the client is slowed down
        // instead of filling memory here.
        watch(c, false, false);
        m_budgetWaiters.push_back(c.id);
        return;
    }
    c.reserved = c.bodyLength;
    m_budgetUsed += c.reserved;
    c.request.body = QByteArray(c.bodyLength, Qt::Uninitialized);
    // The first read may hold part of the body, or more than it. For a body of 10 bytes and 14
    // waiting, 10 are copied and 4 stay for the next request.
    const qsizetype ready = std::min<qsizetype>(c.in.size(), c.bodyLength);
    std::memcpy(c.request.body.data(), c.in.constData(), size_t(ready));
    c.in.remove(0, ready);
    c.bodyRead = ready;
    c.state = Connection::State::Body;
    // Time for the whole body: the stall allowance plus a second per MiB.
    c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.stallTimeoutMs)
                 + std::chrono::seconds(c.bodyLength >> 20);
    if (c.bodyRead == c.bodyLength) {
        finishRequest(c);
        return;
    }
    watch(c, true, false);
}

// Serves waiters strictly in order: if the first does not fit, smaller ones behind it wait too, so
// a large body is not overtaken forever. Ids that are closed or no longer waiting are dropped on
// the way.
void HttpServer::grantBudget()
{
    while (!m_budgetWaiters.empty()) {
        const auto found = m_connections.find(m_budgetWaiters.front());
        if (found == m_connections.end() || found->second->state != Connection::State::WaitBudget) {
            m_budgetWaiters.pop_front();
            continue;
        }
        Connection &c = *found->second;
        if (m_budgetUsed > 0 && m_budgetUsed + c.bodyLength > m_limits.bodyBudget)
            return;
        m_budgetWaiters.pop_front();
        startBody(c);
    }
}

// Hands the request to the workers. The reservation stays with the connection, because the body
// lives on in the job until collectDone() takes the result.
void HttpServer::finishRequest(Connection &c)
{
    c.state = Connection::State::Processing;
    watch(c, false, false);
    Job job{c.id, std::move(c.request), c.keepAlive};
    c.request = Request();
    c.request.method = job.request.method;  // for the answer to HEAD
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobReady.notify_one();
}

// Runs on each pool thread. It uses only the job's own data, never the Connection, so connections
// need no lock. Once stopping, it leaves even if jobs are queued.
void HttpServer::worker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        GatewayResponse response;
        // An exception leaving the thread function would end the process, so it becomes a 500 for
        // this request only.
        try {
            response = m_handler(job.request);
        } catch (...) {
            response = m_errorBody(job.request, 500, "Internal error");
        }
        Done done{job.connection, serialize(job.request, response, !job.keepAlive), !job.keepAlive};
        job.request = Request();  // the body goes before the budget is given back
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(done));
        }
        // Written after the result is queued, so the loop finds it when it wakes.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void HttpServer::collectDone()
{
    std::vector<Done> done;
    {
        // Swapping the list out keeps the lock short; workers can add results while these are
        // being sent.
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
    }
    for (Done &d : done) {
        const auto found = m_connections.find(d.connection);
        if (found == m_connections.end())
            continue;
        Connection &c = *found->second;
        // Given back and zeroed before queueBytes(), which may close the connection and would then
        // subtract the share a second time.
        m_budgetUsed -= c.reserved;
        c.reserved = 0;
        queueBytes(c, std::move(d.bytes), d.close || !c.keepAlive);
    }
    grantBudget();
}

// Builds the complete answer in one buffer. Statuses 1xx, 204 and 304 get neither body nor length;
// an answer to HEAD keeps the Content-Length of the body it leaves out.
QByteArray HttpServer::serialize(const Request &request, const GatewayResponse &response, bool close)
{
    const bool noBody = response.status == 204 || response.status == 304 || response.status < 200;
    QByteArray out;
    out.reserve(256 + (request.method == "HEAD" ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty() && !noBody)
        out += "Content-Type: " + response.contentType + "\r\n";
    if (!noBody)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!noBody && request.method != "HEAD")
        out += response.body;
    return out;
}

void HttpServer::respondDirectly(Connection &c, const GatewayResponse &response, bool close)
{
    queueBytes(c, serialize(c.request, response, close), close);
}

// Always closes after the answer: after a bad or unfinished request it is unclear where the next
// one would begin.
void HttpServer::refuse(Connection &c, int status, const QString &message)
{
    respondDirectly(c, m_errorBody(c.request, status, message), true);
}

// Tries to send at once instead of waiting for epoll, as the socket is mostly writable. A failed
// send closes the connection, so c may be gone on return.
void HttpServer::queueBytes(Connection &c, QByteArray bytes, bool close)
{
    c.out = std::move(bytes);
    c.outPos = 0;
    c.closeAfterWrite = close || !c.keepAlive;
    c.state = Connection::State::Writing;
    c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.stallTimeoutMs);
    onWritable(c);
}

void HttpServer::onWritable(Connection &c)
{
    while (c.outPos < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.constData() + c.outPos, size_t(c.out.size() - c.outPos), MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += n;
            // Each bit of progress renews the deadline, so a slow reader may take long in total
            // but must not stall.
            c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.stallTimeoutMs);
            continue;
        }
        // The socket's buffer is full: outPos keeps the place, and epoll calls this again when
        // there is room.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            watch(c, false, true);
            return;
        }
        closeConnection(c);
        return;
    }
    afterWrite(c);
}

void HttpServer::afterWrite(Connection &c)
{
    c.out = QByteArray();
    c.outPos = 0;
    if (c.closeAfterWrite) {
        // Let the answer arrive before the close: stop sending, read and drop
        // what the peer still sends (an unread body), then close.
        ::shutdown(c.fd, SHUT_WR);
        c.state = Connection::State::Draining;
        c.deadline = Clock::now() + std::chrono::milliseconds(drainMs);
        c.in = QByteArray();
        watch(c, true, false);
        return;
    }
    // Keeps c.in, which may already hold the next request. Those bytes have left the socket and
    // epoll will not report them, so they are parsed right below.
    c.state = Connection::State::Head;
    c.headStarted = false;
    c.request = Request();
    c.bodyLength = c.bodyRead = 0;
    c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.idleTimeoutMs);
    watch(c, true, false);
    if (!c.in.isEmpty())
        parseHead(c);  // a pipelined request
}

void HttpServer::closeConnection(Connection &c)
{
    if (c.registered)
        ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    m_budgetUsed -= c.reserved;
    // Copied first, because erase() destroys the object that c.id belongs to.
    const std::uint64_t id = c.id;
    const bool freedBudget = c.reserved > 0;
    m_connections.erase(id);  // c is gone from here on
    // A descriptor has just become free, so the listener that accept() took out of epoll goes back
    // in.
    if (m_acceptPaused) {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u64 = listenKey;
        ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &event);
        m_acceptPaused = false;
    }
    // Done last, when the connection is out of the map and its share is returned, so the waiters
    // see the true amount.
    if (freedBudget)
        grantBudget();
}

void HttpServer::checkTimers()
{
    using State = Connection::State;
    const Clock::time_point now = Clock::now();
    // Ids are gathered first, since refusing or closing can erase entries from the map being
    // walked.
    std::vector<std::uint64_t> expired;
    for (const auto &[id, c] : m_connections)
        if (c->state != State::Processing && now > c->deadline)
            expired.push_back(id);
    for (const std::uint64_t id : expired) {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            continue;
        Connection &c = *found->second;
        // A client in the middle of a request is told why. Idle connections, stalled readers of an
        // answer and draining ones have no request awaiting an answer, so they are just closed.
        if ((c.state == State::Head && c.headStarted) || c.state == State::Body || c.state == State::WaitBudget) {
            m_budgetUsed -= c.reserved;
            c.reserved = 0;
            c.request.body = QByteArray();
            refuse(c, 408, "The request did not arrive in time");
        } else {
            closeConnection(c);
        }
    }
}
