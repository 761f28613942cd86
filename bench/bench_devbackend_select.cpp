// Requests per second and latency of the local backend for a 1,000-row
// select of edit locks with the holder embedded, read by a signed-in
// administrator (so row-level security is part of every request); latency on
// fresh and on kept-alive connections; 50 clients on kept-alive connections;
// and the gateway's peak memory while 16 clients send 50 MiB bodies at once.
//
// Run against a backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   build/release/bench/bench_devbackend_select /tmp/lb.env

#include "BenchBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using BenchBackend::Backend;

// Points at the manager on main()'s stack and owns nothing. main() sets it before the first
// send(), and only main()'s thread may use it, because a network manager belongs to the thread
// that created it. The client threads use RawClient instead.
QNetworkAccessManager *network;

QByteArray send(const QByteArray &method, const QString &url, const QByteArray &apiKey, const QByteArray &token,
                const QByteArray &body = {}, int *status = nullptr, const QByteArray &contentType = "application/json")
{
    return BenchBackend::send(*network, method, url, apiKey, token, body, status, contentType);
}

// A blocking HTTP/1.1 client on one connection, for clients on their own threads.
class RawClient
{
public:
    // Connects at once, so a timer started before construction includes the TCP connect and one
    // started after it does not. The URL needs a numeric IPv4 host and an explicit port, since
    // open() does no name lookup and fills in no default port.
    explicit RawClient(const QUrl &url) : m_url(url) { open(); }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }

    // Sends `head` (and `bodySize` bytes of filler), returns the status of the answer (0: none).
    // Like a browser, opens a new connection when the server closed the last one.
    int exchange(const QByteArray &head, qint64 bodySize = 0)
    {
        // What is left in the buffer belongs to the old connection and must go with it, or its
        // bytes would be read as the start of the next answer.
        if (m_fd < 0 || m_closedByServer) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_buffer.clear();
            m_closedByServer = false;
            open();
        }
        if (m_fd < 0 || !sendAll(head.constData(), head.size()))
            return 0;
        // One block of 1 MiB shared by all threads and only read after its initialization, so 16
        // clients with 50 MiB bodies do not each hold a body in memory.
        static const std::string filler(1 << 20, 'x');
        for (qint64 sent = 0; sent < bodySize;) {
            const qint64 n = std::min<qint64>(qint64(filler.size()), bodySize - sent);
            // A failed send ends only the body. The answer is still read, so an early refusal is
            // reported with its status rather than as 0.
            if (!sendAll(filler.data(), n))
                break;  // the server may refuse before the body is through
            sent += n;
        }
        return readAnswer();
    }

private:
    void open()
    {
        const QUrl &url = m_url;
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(url.port()));
        ::inet_pton(AF_INET, url.host().toLatin1().constData(), &address.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        // Without this option the kernel may hold back a small write until earlier data is
        // acknowledged, which would add delay to the measured times.
        const int one = 1;
        if (m_fd >= 0)
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool sendAll(const char *data, qint64 size)
    {
        while (size > 0) {
            // send() may accept only part of the data, hence the loop. MSG_NOSIGNAL makes a
            // connection closed by the peer an error return here; otherwise SIGPIPE would end the
            // whole benchmark.
            const ssize_t n = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    // Reads until the buffer holds one full answer: the head up to the blank line, then as many
    // bytes as Content-Length names (none if the header is absent). A close or error before that
    // gives 0.
    int readAnswer()
    {
        char chunk[65536];
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = m_buffer.left(end);
                qint64 length = 0;
                // Splitting at the line feed leaves a carriage return on each line, which
                // trimmed() removes before the number is parsed. The offset 15 is the length of
                // "content-length:".
                for (const QByteArray &line : head.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                    if (line.toLower().startsWith("connection:") && line.toLower().contains("close"))
                        m_closedByServer = true;
                }
                // The 4 is the blank line's "\r\n\r\n". Only this answer is removed, so bytes
                // after it stay for the next call. When the body is still short, the head is
                // parsed again after the next recv().
                if (m_buffer.size() >= end + 4 + length) {
                    m_buffer.remove(0, end + 4 + length);
                    // In "HTTP/1.1 200 OK" the status starts at offset 9, after "HTTP/1.1 ", and
                    // is three digits long.
                    return head.mid(9, 3).toInt();
                }
            }
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return 0;
            m_buffer.append(chunk, n);
        }
    }

    QUrl m_url;
    int m_fd = -1;
    bool m_closedByServer = false;
    QByteArray m_buffer;
};

// Builds the head only; exchange() sends the body as filler. `bodySize` here must equal the size
// given to exchange(), or the server would wait for missing bytes or take surplus ones for another
// request.
QByteArray requestHead(const QByteArray &method, const QUrl &url, const QByteArray &apiKey, const QByteArray &token,
                       bool keepAlive, qint64 bodySize = 0, const QByteArray &contentType = {})
{
    // With scheme and authority removed, the encoded URL is the path and query that the request
    // line needs.
    QByteArray head = method + ' ' + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n"
                      + "Host: " + url.host().toLatin1() + "\r\napikey: " + apiKey + "\r\nAuthorization: Bearer "
                      + token + "\r\n";
    if (!keepAlive)
        head += "Connection: close\r\n";
    if (bodySize > 0)
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\nContent-Type: " + contentType + "\r\n";
    return head + "\r\n";
}

// Takes the list by value, so sorting leaves the caller's order alone. With 1,000 values p95 is
// index 950; p100 would be index 1000 and is held to 999, the largest value. An empty list gives
// 0.
double percentile(QList<double> values, int p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, values.size() * p / 100)];
}

// The gateway serving the env file: the larkspindle-devbackend process started with it.
int gatewayPid(const QByteArray &envFile)
{
    DIR *proc = ::opendir("/proc");
    int found = 0;
    // If /proc cannot be opened the loop ends at once and the result is 0, which main() treats as
    // not found.
    while (dirent *entry = proc ? ::readdir(proc) : nullptr) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both names must match: this benchmark has the env file on its own command line too. The
        // path is compared as text, so it must be written here as it was for the backend. If
        // several processes match, the last one read wins.
        if (cmdline.find("larkspindle-devbackend") != std::string::npos
            && cmdline.find(envFile.toStdString()) != std::string::npos)
            found = pid;
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// `field` includes its colon, as in "VmRSS:", and must start the line; the extra 1 skips the tab
// after it. The result is -1 when the process or the field is missing.
qint64 statusKiB(int pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field) + 1);
    return -1;
}

// Peak resident memory of the gateway while `clients` threads each send one `bodySize` request.
void measurePeak(const char *label, int pid, const QUrl &url, const QByteArray &head, qint64 bodySize, int clients,
                 const std::function<QByteArray(int)> &headFor = {})
{
    {
        // The inner block closes the stream, so the reset reaches the kernel before the first
        // reading below.
        std::ofstream reset("/proc/" + std::to_string(pid) + "/clear_refs");
        reset << "5";  // resets the peak resident size, where permitted
    }
    const qint64 before = statusKiB(pid, "VmRSS:");
    // Sampling gives a peak for this run even where the reset is not permitted; VmHWM would then
    // still hold the highest value since the process started. A reading of -1 never lowers the
    // maximum.
    std::atomic<qint64> sampledPeak{before};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            sampledPeak = std::max<qint64>(sampledPeak, statusKiB(pid, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::thread> threads;
    // One counter for each status, with 0 for clients that got no answer. The threads increment
    // them without a lock, so they are atomic.
    std::atomic<int> statuses[600] = {};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            RawClient client(url);
            // `headFor`, when given, replaces `head` and is called on the client threads at the
            // same time, so it must only read what it captures.
            const int status = client.exchange(headFor ? headFor(i) : head, bodySize);
            ++statuses[std::clamp(status, 0, 599)];
        });
    for (std::thread &t : threads)
        t.join();
    // Sampling stops only after every client is joined, so it covers all the transfers.
    sampling = false;
    sampler.join();
    const qint64 hwm = statusKiB(pid, "VmHWM:");
    QStringList answers;
    for (int s = 0; s < 600; ++s)
        if (statuses[s])
            answers.append(QStringLiteral("%1 x %2").arg(statuses[s].load()).arg(s));
    std::printf("%s: %d clients x %lld MiB in %.1f s, answers %s; gateway RSS before %.0f MiB, peak %.0f MiB "
                "(sampled), VmHWM %.0f MiB\n",
                label, clients, qlonglong(bodySize >> 20), timer.nsecsElapsed() / 1e9, qPrintable(answers.join(", ")),
                before / 1024.0, sampledPeak / 1024.0, hwm / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager manager;
    network = &manager;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    const std::optional<Backend> found = BenchBackend::fromEnvFile(argv[1]);
    if (!found)
        return 2;
    const Backend backend = *found;

    // 1,000 locks on website 1, held alternately by a user with and one without a picture.
    send("DELETE", backend.url + "/rest/v1/document_locks?website_id=eq.1", backend.anonKey, backend.serviceKey);
    // The delete above removed every lock of website 1, so the select returns just these rows.
    // Their document ids run from 10000 to 10999, the range the later cleanup relies on.
    QJsonArray locks;
    for (int i = 0; i < 1000; ++i)
        locks.append(QJsonObject{{"website_id", 1}, {"document_type", "post"}, {"document_id", 10000 + i},
                                 {"locked_by_user_id", 1 + i % 2}, {"locked_at", "2026-01-01T10:00:00.000Z"},
                                 {"last_heartbeat", "2026-01-01T10:00:30.000Z"}});
    int status = 0;
    send("POST", backend.url + "/rest/v1/document_locks", backend.anonKey, backend.serviceKey,
         QJsonDocument(locks).toJson(QJsonDocument::Compact), &status);
    if (status != 201) {
        std::fprintf(stderr, "could not insert the locks (status %d)\n", status);
        return 1;
    }

    // Signing in takes three steps: ask for a code, read it from the test mailbox with the service
    // key, and exchange it for the access token that the measured selects carry.
    send("POST", backend.url + "/auth/v1/otp", backend.anonKey, backend.anonKey,
         R"({"email":"admin@example.com","create_user":false})");
    const QByteArray mailbox = send("GET", backend.url + "/__test/mailbox?email=admin@example.com", backend.serviceKey,
                                    backend.serviceKey);
    const QString code = QJsonDocument::fromJson(mailbox).array().last().toObject().value("code").toString();
    const QJsonObject session = QJsonDocument::fromJson(
        send("POST", backend.url + "/auth/v1/verify", backend.anonKey, backend.anonKey,
             QJsonDocument(QJsonObject{{"type", "email"}, {"email", "admin@example.com"}, {"token", code}}).toJson()))
                                    .object();
    const QByteArray token = session.value("access_token").toString().toUtf8();
    if (token.isEmpty()) {
        std::fprintf(stderr, "could not sign in (is a code still pending? wait a minute)\n");
        return 1;
    }

    const QString query = backend.url
                          + "/rest/v1/document_locks?select=*,locked_by_user:app_users!locked_by_user_id(id,first_name,"
                            "last_name,profile_picture:media!app_users_profile_picture_fkey(id,filename))&website_id=eq.1";
    // Prints one answer before measuring, so a wrong status or row count shows up ahead of the
    // timings, which do not check the content.
    const QByteArray check = send("GET", query, backend.anonKey, token, {}, &status);
    const qsizetype rows = QJsonDocument::fromJson(check).array().size();
    std::printf("one response: status %d, %lld rows, %lld bytes\n", status, qlonglong(rows), qlonglong(check.size()));

    // Latency: one request at a time.
    QList<double> latencies;
    QElapsedTimer timer;
    for (int i = 0; i < 200; ++i) {
        timer.start();
        send("GET", query, backend.anonKey, token);
        latencies.append(timer.nsecsElapsed() / 1e6);
    }
    // Of 200 sorted values, p50 is index 100 and p95 is index 190.
    std::sort(latencies.begin(), latencies.end());
    std::printf("latency over %lld sequential requests: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                qlonglong(latencies.size()), latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100],
                latencies.last());

    // Throughput: keep six requests in flight (the network manager's connections per host) for five seconds.
    int done = 0;
    int failed = 0;
    bool running = true;
    QEventLoop loop;
    // Each finished reply starts the next request, which keeps the number in flight constant. The
    // function captures itself by reference and must outlive its replies. All callbacks run on
    // this thread's event loop, so plain counters are enough.
    std::function<void()> launch = [&] {
        QNetworkRequest request{QUrl(query)};
        request.setRawHeader("apikey", backend.anonKey);
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            reply->readAll();
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                ++done;
            else
                ++failed;
            // The reply is still emitting its signal here, so it is deleted later from the event
            // loop.
            reply->deleteLater();
            if (running)
                launch();
        });
    };
    timer.start();
    for (int i = 0; i < 6; ++i)
        launch();
    // Clearing `running` stops replies that finish later from starting new requests. Those still
    // in flight now are not in the printed count.
    QTimer::singleShot(5000, [&] { running = false; loop.quit(); });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("throughput with 6 requests in flight: %.1f requests/s (%d in %.1f s, %d failed)\n", done / seconds,
                done, seconds, failed);

    // Fresh against kept-alive connections, one request at a time.
    const QUrl target(query);
    QList<double> fresh;
    QList<double> kept;
    {
        // Connected before the loop, so its connect is in none of the timings. Fresh and kept
        // requests alternate, so a change in the machine's load affects both lists alike.
        RawClient keptClient(target);
        for (int i = 0; i < 200; ++i) {
            // Started before the client is built, so the fresh figure includes the connect.
            timer.start();
            RawClient client(target);
            client.exchange(requestHead("GET", target, backend.anonKey, token, false));
            fresh.append(timer.nsecsElapsed() / 1e6);
            timer.start();
            keptClient.exchange(requestHead("GET", target, backend.anonKey, token, true));
            kept.append(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("latency, fresh connections: p50 %.2f ms, p95 %.2f ms; kept-alive connection: p50 %.2f ms, p95 %.2f ms\n",
                percentile(fresh, 50), percentile(fresh, 95), percentile(kept, 50), percentile(kept, 95));

    // 50 clients, 20 requests each, each on its own kept-alive connection: the
    // 1,000-row select, and a one-row select that shows the connection handling.
    auto manyClients = [&](const char *label, const QUrl &url) {
        constexpr int clients = 50;
        constexpr int perClient = 20;
        // Sized before the threads start; each thread appends only to its own list, so no lock is
        // needed.
        std::vector<QList<double>> each(clients);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        const QByteArray head = requestHead("GET", url, backend.anonKey, token, true);
        QElapsedTimer wall;
        wall.start();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                RawClient client(url);
                QElapsedTimer t;
                for (int i = 0; i < perClient; ++i) {
                    t.start();
                    // A failed request is counted but its time is kept as well, so the rate and
                    // percentiles cover all 1,000 requests.
                    if (client.exchange(head) != 200)
                        ++failures;
                    each[c].append(t.nsecsElapsed() / 1e6);
                }
            });
        for (std::thread &t : threads)
            t.join();
        const double seconds = wall.nsecsElapsed() / 1e9;
        QList<double> all;
        for (const QList<double> &l : each)
            all += l;
        std::printf("%d kept-alive clients x %d requests, %s: %.1f requests/s, p50 %.2f ms, p95 %.2f ms, "
                    "max %.2f ms, %d failed\n",
                    clients, perClient, label, all.size() / seconds, percentile(all, 50), percentile(all, 95),
                    percentile(all, 100), failures.load());
    };
    manyClients("1,000-row select", target);
    manyClients("one-row select", QUrl(backend.url + "/rest/v1/posts?select=id,title&id=eq.1"));

    // Done before the memory part, which may return early and would leave the locks behind.
    send("DELETE", backend.url + "/rest/v1/document_locks?document_id=gte.10000", backend.anonKey, backend.serviceKey);

    // Memory: 16 clients at once, each with a 50 MiB body.
    const int pid = gatewayPid(QByteArray(argv[1]));
    // Still exit code 0, because the timings above are complete without the memory figures.
    if (pid <= 0) {
        std::printf("gateway process not found: memory not measured\n");
        return 0;
    }
    constexpr qint64 fifty = 50LL * 1024 * 1024;
    const QUrl patch(backend.url + "/rest/v1/posts?id=eq.1");
    measurePeak("PATCH with the anon key", pid, patch,
                requestHead("PATCH", patch, backend.anonKey, backend.anonKey, false, fifty, "application/json"), fifty,
                16);
    const QString uploadBase = backend.url + "/storage/v1/object/media/1/";
    // The empty head is unused, since the function builds one for each client. Every client
    // uploads to its own name, so the 16 requests do not compete for one object.
    measurePeak("uploads with the service key", pid, QUrl(uploadBase), {}, fifty, 16, [&](int i) {
        const QUrl upload(uploadBase + QStringLiteral("1765000000000-bench-%1.png").arg(i));
        return requestHead("POST", upload, backend.anonKey, backend.serviceKey, false, fifty, "image/png");
    });
    QJsonArray names;
    // These must match the upload names above; the bucket "media" is in the URL, so each name
    // starts at "1/".
    for (int i = 0; i < 16; ++i)
        names.append(QStringLiteral("1/1765000000000-bench-%1.png").arg(i));
    send("DELETE", backend.url + "/storage/v1/object/media", backend.anonKey, backend.serviceKey,
         QJsonDocument(QJsonObject{{"prefixes", names}}).toJson(QJsonDocument::Compact));
    return 0;
}
