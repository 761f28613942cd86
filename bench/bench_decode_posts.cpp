// Decoding speed of a 10,000-row `posts` response: JSON parsing plus strict record
// mapping, in rows/s and MB/s.
//
//   bench_decode_posts                      a generated response of 10,000 rows
//   bench_decode_posts URL KEY [TOKEN]      also fetch /rest/v1/posts from a running
//                                           backend, time its serving and decode it
#include "backend/JsonFields.h"
#include "models/Post.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int rowCount = 10000;
constexpr int rounds = 7;

QByteArray generatedResponse()
{
    const QString paragraph = QStringLiteral(
        "Spring brings **new arrivals** to the shop, and with them a few notes on care, "
        "sizing and [shipping](https://example.com/shipping). ");
    QJsonArray rows;
    for (int i = 0; i < rowCount; ++i) {
        QJsonObject row{
            {"id", qint64(9007199254740993LL + i)},
            {"slug", QStringLiteral("post-number-%1").arg(i)},
            {"created_at", "2024-05-01T09:30:00.123456+00:00"},
            {"title", QStringLiteral("A post about the season, part %1").arg(i)},
            {"edited_at", i % 3 ? QJsonValue("2024-05-02T10:00:00.5+00:00") : QJsonValue()},
            {"main_image", i % 2 ? QJsonValue(qint64(1000 + i)) : QJsonValue()},
            {"excerpt", "What is new this month, in short."},
            {"body", QStringLiteral("# Part %1\n\n").arg(i) + paragraph.repeated(12)},
            {"publish_date", "2024-05-01T09:30:00+00:00"},
            {"draft", i % 5 == 0},
            {"website_id", 1},
            {"author_id", 3},
            {"external_video_url", QJsonValue()},
        };
        rows.append(row);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

struct Timing
{
    double parseMs;
    double mapMs;
};

Timing decodeOnce(const QByteArray &body, qsizetype expectedRows)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const double parseMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QList<Post> posts = decodeRecords<Post>(document.array());
    const double mapMs = timer.nsecsElapsed() / 1e6;
    if (posts.size() != expectedRows)
        qFatal("decoded %lld rows, expected %lld", qint64(posts.size()), qint64(expectedRows));
    return {parseMs, mapMs};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void report(const char *label, const QByteArray &body, qsizetype rows)
{
    QList<double> parse, map, total;
    for (int i = 0; i < rounds; ++i) {
        const Timing t = decodeOnce(body, rows);
        parse.append(t.parseMs);
        map.append(t.mapMs);
        total.append(t.parseMs + t.mapMs);
    }
    const double ms = median(total);
    std::printf("%s: %lld rows, %.1f MB\n", label, qint64(rows), body.size() / 1e6);
    std::printf("  decode %.1f ms (JSON parse %.1f ms + record mapping %.1f ms), median of %d\n", ms, median(parse),
                median(map), rounds);
    std::printf("  %.0f rows/s, %.1f MB/s\n", rows / (ms / 1000), body.size() / 1e6 / (ms / 1000));
}

// Times the backend serving `select=*` of up to 10,000 posts; returns the body.
QByteArray fetchFromBackend(const QString &url, const QString &key, const QString &token, double *servingMs)
{
    QNetworkAccessManager network;
    QUrl endpoint(url + QStringLiteral("/rest/v1/posts"));
    QUrlQuery query;
    query.addQueryItem("select", "*");
    query.addQueryItem("limit", QString::number(rowCount));
    endpoint.setQuery(query);
    QNetworkRequest request(endpoint);
    request.setRawHeader("apikey", key.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? key : token).toUtf8());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QList<double> times;
    QByteArray body;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        body = reply->readAll();
        times.append(timer.nsecsElapsed() / 1e6);
        const bool failed = reply->error() != QNetworkReply::NoError;
        reply->deleteLater();
        if (failed)
            qFatal("the backend answered %s", body.left(300).constData());
    }
    *servingMs = median(times);
    return body;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    const QByteArray generated = generatedResponse();
    report("generated posts response", generated, rowCount);

    if (args.size() >= 3) {
        double servingMs = 0;
        const QByteArray served = fetchFromBackend(args.at(1), args.at(2), args.value(3), &servingMs);
        const qsizetype rows = QJsonDocument::fromJson(served).array().size();
        std::printf("backend served %lld rows (%.1f MB) in %.1f ms, median of %d\n", qint64(rows), served.size() / 1e6,
                    servingMs, rounds);
        report("served posts response", served, rows);
    }
    return 0;
}
