// Opens the media library on a website with 2,000 media rows (each with its
// own stored image) and measures the time until the grid first paints, how
// long the thumbnails on screen take, the time per scroll step while
// scrolling to the end, and the resident memory (VmRSS) afterwards.
//
// Run against a backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   build/release/bench/bench_media_library /tmp/lb.env

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "models/BackendConfig.h"
#include "platform/ApplicationStyle.h"
#include "platform/MemoryReuse.h"
#include "views/media/MediaCardGridView.h"
#include "views/media/MediaListView.h"
#include "components/media/images/ThumbnailImageSource.h"

#include "BenchBackend.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The rows get ids 100000 to 101999. benchPath() pads the index to four digits, so the names keep
// one length for up to 10,000 rows.
constexpr int rowCount = 2000;
constexpr qint64 websiteId = 1;

using BenchBackend::Backend;

// main() points this at a manager on its own stack once the QApplication exists. send()
// dereferences it unchecked, so no request may go out before that.
QNetworkAccessManager *network;

QByteArray send(const QByteArray &method, const QString &url, const QByteArray &apiKey, const QByteArray &token,
                const QByteArray &body = {}, int *status = nullptr, const QByteArray &contentType = "application/json")
{
    return BenchBackend::send(*network, method, url, apiKey, token, body, status, contentType);
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition before the clock, so one that already holds succeeds whatever the timeout.
// The condition is only looked at between slices of event handling, so a handler that runs long
// can overrun timeoutMs.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Takes the number out of a line such as "VmRSS:   123456 kB": mid(6) cuts the label, trimmed()
// the padding, and the first field is 123456. Returns -1 when the file can't be opened, as on
// systems without /proc, or has no such line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Builds a JPEG that differs for each index. The hue moves on by 37 degrees a picture, so index 10
// gives 370 % 360 = 10, and as 37 and 360 share no factor, a hue comes back only after 360
// pictures. The number drawn on top tells those apart.
QByteArray pictureBytes(int index)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 37 % 360, 120, 220));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    // Painting has to be finished before the image is saved.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return buffer.data();
}

// Index 7 gives "1/bench-0007.jpg". The same text is the row's filename and the object's path in
// the storage, so both must come from here for a row to find its picture.
QString benchPath(int index)
{
    return QStringLiteral("%1/bench-%2.jpg").arg(websiteId).arg(index, 4, 10, QLatin1Char('0'));
}

// 2,000 rows on website 1 (ids from 100000), newest first by index, each with
// an image of its own; the images stay stored between runs.
bool prepareRows(const Backend &backend)
{
    int status = 0;
    // The ids are fixed, so rows left by an earlier run have to go before the same ids are
    // inserted again.
    send("DELETE", backend.url + "/rest/v1/media?id=gte.100000", backend.anonKey, backend.serviceKey, {}, &status);
    QJsonArray rows;
    for (int i = 0; i < rowCount; ++i) {
        // Each row is a minute older than the one before: row 0 is at midnight on 1 January 2026,
        // row 1999 at 14:41 on 30 December 2025.
        const QDateTime created = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-60LL * i);
        // Two rows in three have a null caption, but the key is still there, so all the objects
        // have the same set of keys.
        rows.append(QJsonObject{{"id", 100000 + i},
                                {"filename", benchPath(i)},
                                {"caption", i % 3 == 0 ? QJsonValue(QStringLiteral("Caption %1").arg(i)) : QJsonValue()},
                                {"description", QStringLiteral("Bench picture number %1").arg(i)},
                                {"website_id", websiteId},
                                {"created_at", created.toString(Qt::ISODate)}});
    }
    send("POST", backend.url + "/rest/v1/media", backend.anonKey, backend.serviceKey,
         QJsonDocument(rows).toJson(QJsonDocument::Compact), &status);
    if (status != 201) {
        std::fprintf(stderr, "could not insert the rows (status %d)\n", status);
        return false;
    }
    int uploaded = 0;
    for (int i = 0; i < rowCount; ++i) {
        const QString object = backend.url + "/storage/v1/object/public/media/" + benchPath(i);
        // Asks for the picture first, and draws and uploads it only if the answer is not 200. A
        // first run uploads all 2,000, a later one just those that are gone.
        send("HEAD", object, backend.anonKey, backend.anonKey, {}, &status);
        if (status == 200)
            continue;
        send("POST", backend.url + "/storage/v1/object/media/" + benchPath(i), backend.anonKey, backend.serviceKey,
             pictureBytes(i), &status, "image/jpeg");
        if (status != 200) {
            std::fprintf(stderr, "could not upload %s (status %d)\n", qPrintable(benchPath(i)), status);
            return false;
        }
        ++uploaded;
    }
    std::printf("prepared %d rows (%d files uploaded now)\n", rowCount, uploaded);
    return true;
}

// Control returns to main() at the first co_await that suspends, so main() waits for *done rather
// than for the task. The backend is taken by value to live in the coroutine's own frame; done and
// ok must outlive the coroutine.
QCoro::Task<> signIn(Backend backend, bool *done, bool *ok)
{
    const QString email = QStringLiteral("admin@example.com");
    Auth &auth = backendClient().auth();
    try {
        co_await auth.signInWithOtp(email);
        // The code exists only once signInWithOtp() has finished, so the mailbox is read after it,
        // and its last entry is used.
        const QByteArray mailbox =
            send("GET", backend.url + "/__test/mailbox?email=" + email, backend.serviceKey, backend.serviceKey);
        const QString code = QJsonDocument::fromJson(mailbox).array().last().toObject().value("code").toString();
        co_await auth.verifyOtp(email, code);
        *ok = true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sign-in failed: %s\n", error.what());
    }
    *done = true;
}

// Only the Empty phase counts as still waiting; a picture in any other phase, or a row without a
// thumbnail URL, doesn't hold up the wait.
bool visibleThumbnailsLoaded(MediaCardGridView *grid)
{
    for (int row : grid->visibleRows()) {
        const auto url = grid->media().at(row).thumbnailURL();
        if (url && grid->images().image(*url).phase == RemoteImage::Phase::Empty)
            return false;
    }
    return true;
}

// Notes when the watched widget gets its first paint event. A filter runs before the widget
// handles the event, so the time is that at which painting begins, without the drawing itself.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QElapsedTimer &clock) : m_clock(clock) {}
    // -1 means not painted yet; 0 is a valid time, hence the tests against 0.
    qint64 at = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = m_clock.elapsed();
        // Lets the event go on to the widget, which would otherwise never be drawn.
        return false;
    }

private:
    QElapsedTimer &m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the QApplication is constructed, so it is set before; a platform chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    const std::optional<Backend> found = BenchBackend::fromEnvFile(argv[1]);
    if (!found)
        return 2;
    const Backend backend = *found;
    qputenv("LARKSPINDLE_BACKEND_URL", backend.url.toUtf8());
    qputenv("LARKSPINDLE_ANON_KEY", backend.anonKey);

    MemoryReuse::keepFreedBlocks(); // as the application's main() does
    QApplication app(argc, argv);
    // Painted in the application's own style, as its window is.
    ApplicationStyle::install();
    QNetworkAccessManager manager;
    network = &manager;
    // Seed data back and the sign-in rate limit cleared: a second run within
    // the minute would otherwise be refused a new code.
    int resetStatus = 0;
    send("POST", backend.url + "/__test/reset", backend.serviceKey, backend.serviceKey, "{}", &resetStatus);
    if (resetStatus != 204) {
        std::fprintf(stderr, "could not reset the local backend (status %d)\n", resetStatus);
        return 1;
    }
    if (!prepareRows(backend))
        return 1;
    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    bool signedIn = false;
    bool signInDone = false;
    signIn(backend, &signInDone, &signedIn);
    // The result can be ignored: signedIn stays false after a timeout as well as after a failure.
    waitFor([&] { return signInDone; }, 30000);
    if (!signedIn)
        return 1;
    const long before = residentKiB();

    Website website;
    website.id = websiteId;
    website.title = QStringLiteral("Bench");
    QElapsedTimer clock;
    // Started ahead of the constructor, so building the view counts in both the first paint and
    // the thumbnail time.
    clock.start();
    MediaListView library(website);
    MediaCardGridView *grid = library.grid();
    FirstPaint firstPaint(clock);
    // Installed before show(), or the first paint could be missed.
    grid->viewport()->installEventFilter(&firstPaint);
    library.resize(1200, 800);
    library.show();
    if (!waitFor([&] { return firstPaint.at >= 0; }, 60000)) {
        std::fprintf(stderr, "the grid never painted\n");
        return 1;
    }
    const qint64 loadedAt = clock.elapsed();
    waitFor([&] { return visibleThumbnailsLoaded(grid); }, 60000);
    const qint64 thumbnailsAt = clock.elapsed();
    std::printf("%lld rows, %d columns, %lld cards on screen\n", qlonglong(library.media().size()),
                grid->columnCount(), qlonglong(grid->visibleRows().size()));
    std::printf("first grid paint: %lld ms after the screen was built (load and decode included)\n",
                qlonglong(firstPaint.at));
    std::printf("thumbnails on screen loaded: %lld ms\n", qlonglong(thumbnailsAt));
    Q_UNUSED(loadedAt);

    // Scroll to the end as a fast wheel would: 120 pixels every step, no waiting.
    QList<double> steps;
    QElapsedTimer step;
    QScrollBar *bar = grid->verticalScrollBar();
    QElapsedTimer scrolling;
    scrolling.start();
    // The maximum is read again at each step, so the loop follows a list that grows while events
    // are handled. setValue() stops at the maximum: with 1000, eight steps reach 960 and the ninth
    // 1000.
    while (bar->value() < bar->maximum()) {
        step.start();
        bar->setValue(bar->value() + 120);
        // repaint() draws at once, where update() would only queue the drawing, so the step's time
        // includes it.
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        steps.append(step.nsecsElapsed() / 1e6);
    }
    const qint64 scrolledIn = scrolling.elapsed();
    waitFor([&] { return visibleThumbnailsLoaded(grid); }, 60000);
    runEventsFor(500);
    // Sorted so that percentiles are plain indexes: of 200 steps, p50 is number 100 and p95 number
    // 190, counted from 0.
    std::sort(steps.begin(), steps.end());
    std::printf("scroll to the end: %lld steps in %lld ms; per step p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                qlonglong(steps.size()), qlonglong(scrolledIn), steps[steps.size() / 2],
                steps[steps.size() * 95 / 100], steps.last());
    // Painting alone: the cards on screen with their thumbnails in memory.
    QList<double> paints;
    for (int i = 0; i < 30; ++i) {
        step.start();
        grid->viewport()->repaint();
        paints.append(step.nsecsElapsed() / 1e6);
    }
    std::sort(paints.begin(), paints.end());
    std::printf("repainting %lld cards: p50 %.2f ms, max %.2f ms\n", qlonglong(grid->visibleRows().size()),
                paints[paints.size() / 2], paints.last());
    std::printf("resident memory: %ld KiB before opening, %ld KiB after scrolling to the end\n", before,
                residentKiB());

    // The pictures stay in the storage, where the next run's HEAD requests find them. A run that
    // ends early leaves its rows to the deletion in prepareRows().
    send("DELETE", backend.url + "/rest/v1/media?id=gte.100000", backend.anonKey, backend.serviceKey);
    return 0;
}
