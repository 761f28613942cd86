// Requests per second and latency of the local backend for a 1,000-row
// select of edit locks with the holder embedded, read by a signed-in
// administrator (so row-level security is part of every request).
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
#include <cstdio>
#include <functional>

namespace {

using BenchBackend::Backend;

QNetworkAccessManager *network;

QByteArray send(const QByteArray &method, const QString &url, const QByteArray &apiKey, const QByteArray &token,
                const QByteArray &body = {}, int *status = nullptr, const QByteArray &contentType = "application/json")
{
    return BenchBackend::send(*network, method, url, apiKey, token, body, status, contentType);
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
    std::sort(latencies.begin(), latencies.end());
    std::printf("latency over %lld sequential requests: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                qlonglong(latencies.size()), latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100],
                latencies.last());

    // Throughput: keep six requests in flight (the network manager's connections per host) for five seconds.
    int done = 0;
    int failed = 0;
    bool running = true;
    QEventLoop loop;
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
            reply->deleteLater();
            if (running)
                launch();
        });
    };
    timer.start();
    for (int i = 0; i < 6; ++i)
        launch();
    QTimer::singleShot(5000, [&] { running = false; loop.quit(); });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("throughput with 6 requests in flight: %.1f requests/s (%d in %.1f s, %d failed)\n", done / seconds,
                done, seconds, failed);

    send("DELETE", backend.url + "/rest/v1/document_locks?document_id=gte.10000", backend.anonKey, backend.serviceKey);
    return 0;
}
