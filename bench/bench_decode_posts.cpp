// Decoding speed of a 10,000-row `posts` response: JSON parsing plus strict record
// mapping, in rows/s and MB/s; beside it the same response read straight from
// its text (decodeRecordsOfBody, as the lists read their answers).
//
//   bench_decode_posts
//       a generated response of 10,000 rows
//   set -a; . <local backend env file>; set +a; bench_decode_posts
//       also against a running local backend (devbackend/scripts/start --test-mode
//       --env-file FILE): insert the 10,000 rows into `posts` with the service key,
//       time serving `select=*` of them, decode that response and delete the rows
//       again. Reads LARKSPINDLE_BACKEND_URL, LARKSPINDLE_ANON_KEY and
//       LARKSPINDLE_SERVICE_KEY from the environment.
#include "backend/JsonFields.h"
#include "backend/RowsDecoding.h"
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
            {"body", QStringLiteral("# Section %1\n\n").arg(i) + paragraph.repeated(12)},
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

// The direct reading, timed after the document path's rows are gone: rows
// made beside them would pay for the fresh memory the others keep.
double readOnce(const QByteArray &body, qsizetype expectedRows)
{
    QElapsedTimer timer;
    timer.start();
    const QList<Post> posts = decodeRecordsOfBody<Post>(body);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (posts.size() != expectedRows)
        qFatal("read %lld rows, expected %lld", qint64(posts.size()), qint64(expectedRows));
    return ms;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Prints the decoding figures of a response; returns the median decoding time in ms.
double report(const char *label, const QByteArray &body, qsizetype rows)
{
    if (decodeRecordsOfBody<Post>(body) != decodeRecords<Post>(QJsonDocument::fromJson(body).array()))
        qFatal("the rows read directly differ from the rows decoded");
    QList<double> parse, map, total, direct;
    for (int i = 0; i < rounds; ++i) {
        const Timing t = decodeOnce(body, rows);
        parse.append(t.parseMs);
        map.append(t.mapMs);
        total.append(t.parseMs + t.mapMs);
        direct.append(readOnce(body, rows));
    }
    const double ms = median(total);
    std::printf("%s: %lld rows, %.1f MB\n", label, qint64(rows), body.size() / 1e6);
    std::printf("  decode %.1f ms (JSON parse %.1f ms + record mapping %.1f ms), median of %d\n", ms, median(parse),
                median(map), rounds);
    std::printf("  %.0f rows/s, %.1f MB/s\n", rows / (ms / 1000), body.size() / 1e6 / (ms / 1000));
    const double directMs = median(direct);
    std::printf("  read directly %.1f ms (%.1fx faster), median of %d\n", directMs, ms / directMs, rounds);
    return ms;
}

constexpr qint64 firstBenchId = 900000000;

class Backend
{
public:
    Backend(const QString &url, const QString &anonKey, const QString &serviceKey)
        : m_url(url), m_anonKey(anonKey.toUtf8()), m_serviceKey(serviceKey.toUtf8())
    {
    }

    // Sends one request and waits; exits on failure.
    QByteArray send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {})
    {
        QNetworkRequest request(QUrl(m_url + pathAndQuery));
        request.setRawHeader("apikey", m_anonKey);
        request.setRawHeader("Authorization", "Bearer " + m_serviceKey);
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Prefer", "return=minimal");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        const bool failed = reply->error() != QNetworkReply::NoError;
        reply->deleteLater();
        if (failed)
            qFatal("%s %s failed: %s", method.constData(), qPrintable(pathAndQuery), answer.left(300).constData());
        return answer;
    }

private:
    QNetworkAccessManager m_network;
    QString m_url;
    QByteArray m_anonKey;
    QByteArray m_serviceKey;
};

// The generated rows with ids the seed data does not use, for website 1 and its first user.
QByteArray insertableRows(const QByteArray &generated)
{
    QJsonArray rows = QJsonDocument::fromJson(generated).array();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        row.insert("id", firstBenchId + i);
        row.remove("main_image");
        row.insert("author_id", 1);
        rows.replace(i, row);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

void compareWithServing(const QString &url, const QString &anonKey, const QString &serviceKey, const QByteArray &generated)
{
    Backend backend(url, anonKey, serviceKey);
    const QString benchRows = QStringLiteral("id=gte.%1").arg(firstBenchId);
    backend.send("DELETE", "/rest/v1/posts?" + benchRows);
    backend.send("POST", "/rest/v1/posts", insertableRows(generated));

    QList<double> serving;
    QByteArray served;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        served = backend.send("GET", QStringLiteral("/rest/v1/posts?select=*&%1&limit=%2").arg(benchRows).arg(rowCount));
        serving.append(timer.nsecsElapsed() / 1e6);
    }
    backend.send("DELETE", "/rest/v1/posts?" + benchRows);

    const qsizetype rows = QJsonDocument::fromJson(served).array().size();
    const double servingMs = median(serving);
    std::printf("local backend served %lld rows (%.1f MB) in %.1f ms, median of %d\n", qint64(rows), served.size() / 1e6,
                servingMs, rounds);
    const double decodingMs = report("served posts response", served, rows);
    std::printf("  decoding takes %.0f%% of serving time (goal: under 50%%)\n", 100 * decodingMs / servingMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray generated = generatedResponse();
    report("generated posts response", generated, rowCount);

    const QString serviceKey = qEnvironmentVariable("LARKSPINDLE_SERVICE_KEY");
    if (!serviceKey.isEmpty()) {
        compareWithServing(qEnvironmentVariable("LARKSPINDLE_BACKEND_URL"), qEnvironmentVariable("LARKSPINDLE_ANON_KEY"),
                           serviceKey, generated);
    }
    return 0;
}
