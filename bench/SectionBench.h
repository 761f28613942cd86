#pragma once

// What the list benchmarks share: the process's memory, signing in as the
// seeded admin, and one timed round of choosing a section in the home window
// until its list's rows are painted and the reads after them are done.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/list/ListColumnBase.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "platform/ApplicationStyle.h"
#include "platform/MemoryReuse.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace SectionBench {

// Resident and peak resident memory of this process, in MB.
inline std::pair<double, double> memoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto kb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                rss = kb();
            else if (line.startsWith("VmHWM:"))
                peak = kb();
        }
    }
    return {rss, peak};
}

// A website titled "Bench Bakery" with `flags` switched on, administered by
// the seeded admin (user 1); returns its id.
inline qint64 insertWebsite(const QStringList &flags)
{
    QJsonObject website{{QStringLiteral("title"), QStringLiteral("Bench Bakery")}};
    for (const QString &flag : flags)
        website.insert(flag, true);
    const qint64 websiteId = PostFixtures::insert(QStringLiteral("websites"), {website}).first();
    PostFixtures::insert(QStringLiteral("website_permissions"),
                         {QJsonObject{{QStringLiteral("user_id"), 1},
                                      {QStringLiteral("website_id"), websiteId},
                                      {QStringLiteral("permission_type"), QStringLiteral("admin")}}});
    return websiteId;
}

// `count` media rows of the website (no stored files); returns their ids.
inline QList<qint64> insertMedia(qint64 websiteId, int count)
{
    QJsonArray media;
    for (int index = 0; index < count; ++index)
        media.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("%1/bench-%2.jpg").arg(websiteId).arg(index)},
                                 {QStringLiteral("website_id"), websiteId}});
    return PostFixtures::insert(QStringLiteral("media"), media);
}

// Points the app at the local backend of the env file and signs the seeded admin in.
inline void signInAdmin()
{
    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    const QString email = QStringLiteral("admin@example.com");
    awaitTask(backendClient().auth().signInWithOtp(email));
    awaitTask(backendClient().auth().verifyOtp(email, DevBackend::latestCode(email)));
}

inline WebsiteWithPermission adminOf(qint64 websiteId)
{
    WebsiteWithPermission chosen{PostFixtures::website(backendClient(), websiteId), {}};
    chosen.permission.permissionType = PermissionType::Admin;
    return chosen;
}

// The load average of the last minute, to print beside the figures.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').first().toDouble();
}

struct Round
{
    // The rows arrived and decoded (request, server, transfer, parsing).
    double arrived = -1;
    double painted = -1;
    // The reads after the rows (media, counts, locks) are done.
    double finished = -1;
    double rss = 0;
    qsizetype rows = 0;
    // The anchor: the list's own request (the last table read that finished
    // before the rows showed) sent again by a bare network access manager,
    // answer read to its end, a few times after one that opens the
    // connection, each after the same pause as the list's request came after;
    // the times and their median.
    QList<double> fetches;
    double fetched = -1;
    // The same, sent back to back: the server and both ends of the connection
    // still warm from the last one, which the list's request never finds.
    double fetchedBackToBack = -1;
    QString request;
};

// The quiet before a round's timed choice, and before each anchor fetch.
constexpr int pauseMs = 300;

inline void pause()
{
    QEventLoop loop;
    QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The time `timer` has run, in ms to the microsecond: some answers come in
// ten milliseconds, where whole ones would move a ratio by a tenth.
inline double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Sends `request` with `verb` through `network` and waits for the whole answer;
// the time in ms, -1 when it failed.
inline double timedFetch(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
                         const QByteArray &body)
{
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    const double elapsed = elapsedMs(timer);
    const bool ok = reply->error() == QNetworkReply::NoError && !answer.isEmpty();
    reply->deleteLater();
    return ok ? elapsed : -1;
}

// The anchor of a round: `request` again, same address, headers and token, from a
// network access manager of its own with nothing of the application around it;
// median of three after the pause, and of three back to back.
inline void anchorFetch(Round &round, const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body)
{
    QNetworkAccessManager bare;
    timedFetch(bare, request, verb, body);
    const auto fetches = [&](bool paused) {
        QList<double> times;
        for (int index = 0; index < 3; ++index) {
            if (paused)
                pause();
            times.append(timedFetch(bare, request, verb, body));
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    round.fetches = fetches(true);
    round.fetched = round.fetches.at(1);
    round.fetchedBackToBack = fetches(false).at(1);
}

// Installed on a widget: calls `painted` once a paint of it is on screen: when
// the window's repaint that painted it is done, flushed included (told by
// BenchApplication), before anything else runs.
struct PaintWatch : QObject
{
    std::function<void()> painted;
    // The watch whose widget the repaint under way has painted.
    static inline PaintWatch *pending = nullptr;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted)
            pending = this;
        return false;
    }
    ~PaintWatch() override
    {
        if (pending == this)
            pending = nullptr;
    }
};

// The benchmarks' application: runs a paint watch once the repaint that
// painted its widget is done, which no event filter or queued call can see.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool isRepaint = event->type() == QEvent::UpdateRequest;
        const bool handled = QApplication::notify(receiver, event);
        if (isRepaint && PaintWatch::pending)
            std::exchange(PaintWatch::pending, nullptr)->painted();
        return handled;
    }
};

// What a benchmark times on the list once its rows are painted (a filter
// change), given the list column's widget; the window goes after it.
using AfterRows = std::function<void(QWidget *list)>;

// Shows the home window on its first section, settles, then chooses `section`.
inline Round measure(const WebsiteWithPermission &chosen, SidebarItem section, const AfterRows &afterRows = {})
{
    UnsavedChangesManager guard;
    PopoutWindowTracker tracker;
    AppUser user;
    user.id = 1;
    user.email = QStringLiteral("admin@example.com");
    auto home = std::make_unique<HomeView>(ViewEnvironment{nullptr, &guard, &tracker, false}, user, chosen);
    home->resize(1180, 760);
    home->show();
    // The window opens on its first section: leave it, so the timed choice
    // starts from no list, whichever section that was.
    pause();
    home->requestSectionChange(std::nullopt);
    pause();

    Round round;
    QElapsedTimer timer;
    QEventLoop loop;
    // Which request brought the rows: the last table read done before they showed.
    std::optional<QNetworkRequest> listRequest;
    QByteArray listVerb;
    QNetworkAccessManager *network = backendClient().network();
    const QMetaObject::Connection requests =
        QObject::connect(network, &QNetworkAccessManager::finished, &loop, [&](QNetworkReply *reply) {
            if (round.arrived >= 0 || !reply->url().path().contains(QLatin1String("/rest/v1/")))
                return;
            listRequest = reply->request();
            listVerb = reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
            if (listVerb.isEmpty())
                listVerb = "GET";
        });
    timer.start();
    home->requestSectionChange(section);
    QWidget *listWidget = home->listColumn();
    auto *column = listWidget ? qobject_cast<ListColumnBase *>(listWidget) : nullptr;
    if (!column && listWidget)
        column = listWidget->findChild<ListColumnBase *>();
    if (!column)
        return round;
    QListView *rows = column->listView();

    // Rows are painted once the viewport has had a paint event while rows are shown.
    PaintWatch watch;
    watch.painted = [&] {
        if (round.painted < 0 && column->content() == ListColumnBase::Content::Rows)
            round.painted = elapsedMs(timer);
        if (round.painted >= 0 && round.finished >= 0)
            loop.quit();
    };
    rows->viewport()->installEventFilter(&watch);
    QObject::connect(column, &ListColumnBase::contentChanged, &loop, [&](ListColumnBase::Content content) {
        if (content == ListColumnBase::Content::Rows && round.arrived < 0)
            round.arrived = elapsedMs(timer);
    });
    QObject::connect(column, &ListColumnBase::loadFinished, &loop, [&] {
        round.finished = elapsedMs(timer);
        if (round.painted >= 0)
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(requests);
    rows->viewport()->removeEventFilter(&watch);
    round.rss = memoryMB().first;
    round.rows = rows->model() ? rows->model()->rowCount() : 0;
    if (listRequest) {
        round.request = listRequest->url().path();
        // A function call (the users list) carries a body: the backend's request log has it.
        QByteArray body;
        if (listVerb != "GET") {
            for (const QJsonValue &logged : DevBackend::requestLog()) {
                const QJsonObject entry = logged.toObject();
                if (entry.value(QLatin1String("path")).toString() == round.request)
                    body = entry.value(QLatin1String("body")).toString().toUtf8();
            }
        }
        anchorFetch(round, *listRequest, listVerb, body);
    }
    if (afterRows)
        afterRows(listWidget);
    return round;
}

// Runs `rounds` rounds of `section`, printing each and the median; false when
// a round did not finish or showed other than `expectedRows` rows.
inline bool report(const char *name, const WebsiteWithPermission &chosen, SidebarItem section, int rounds,
                   qsizetype expectedRows, qint64 goalMs, const AfterRows &afterRows = {})
{
    QList<double> painted;
    QList<double> fetched;
    QList<double> backToBack;
    QList<double> ratios;
    bool ok = true;
    for (int index = 0; index < rounds; ++index) {
        const Round round = measure(chosen, section, afterRows);
        const double ratio = round.fetched > 0 ? round.painted / round.fetched : -1;
        std::printf("%s round %d: rows painted %.1f ms, the list's request alone (%s) %.1f ms after the same "
                    "pause (%.1f ms back to back): %.2fx (rows arrived and decoded %.1f ms, then laid out and "
                    "painted %.1f ms), reads after the rows done %.0f ms, VmRSS %.0f MB, load average %.2f\n",
                    name, index + 1, round.painted, qPrintable(round.request), round.fetched,
                    round.fetchedBackToBack, ratio, round.arrived, round.painted - round.arrived, round.finished,
                    round.rss, loadAverage());
        if (round.fetched < 0)
            std::fprintf(stderr, "%s: the list's request could not be sent again on its own\n", name);
        if (round.rows != expectedRows)
            std::fprintf(stderr, "%s: the list shows %lld rows, not %lld\n", name, qlonglong(round.rows),
                         qlonglong(expectedRows));
        ok &= round.painted >= 0 && round.finished >= 0 && round.rows == expectedRows && round.fetched > 0;
        painted.append(round.painted);
        fetched.append(round.fetches);
        backToBack.append(round.fetchedBackToBack);
        ratios.append(ratio);
    }
    std::sort(painted.begin(), painted.end());
    std::sort(fetched.begin(), fetched.end());
    std::sort(backToBack.begin(), backToBack.end());
    std::sort(ratios.begin(), ratios.end());
    const auto median = [](const auto &sorted) {
        const qsizetype middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2.0;
    };
    const auto lowerQuartile = [](const QList<double> &sorted) { return sorted.at((sorted.size() - 1) / 4); };
    // The server answers the same request at one of two speeds, at random (the
    // local backend in a virtual machine, products: about 45 ms or about 60 ms,
    // as the host runs its CPUs fast or slow), so one round's ratio says more
    // about that draw than about the client: the
    // headline sets the rounds' median against the median of all the anchor's
    // fetches. Where the server's two speeds come about as often as each other,
    // the medians may fall on either; the lower quartiles both fall on the
    // faster one.
    std::printf("%s: rows painted %.2fx the list's request alone (median %.1f ms painted over %lld rounds against "
                "median %.1f ms of %lld fetches after the same pause; goal <= 1.3x); lower quartiles %.1f against "
                "%.1f ms: %.2fx; the rounds' own ratios: median %.2f, range %.2f-%.2f; %.1f ms back to back; "
                "goal < %lld ms; load average %.2f\n",
                name, median(painted) / median(fetched), median(painted), qlonglong(painted.size()),
                median(fetched), qlonglong(fetched.size()), lowerQuartile(painted), lowerQuartile(fetched),
                lowerQuartile(painted) / lowerQuartile(fetched), median(ratios), ratios.first(), ratios.last(),
                median(backToBack), qlonglong(goalMs), loadAverage());
    return ok;
}

// The whole run of a list benchmark: seeds a website with `seed` (which says
// what it made), signs in, runs `rounds` rounds of each section, prints the
// memory and removes the website again. Returns the process's exit code.
struct Section
{
    const char *name;
    SidebarItem item;
    qsizetype expectedRows;
    qint64 goalMs;
    AfterRows afterRows = {};
};

inline int run(int argc, char **argv, const std::function<qint64()> &seed, const QList<Section> &sections)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE [ROUNDS] (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    qputenv("LARKSPINDLE_DEVBACKEND_ENV", argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // The allocator set up as the application's main() sets it up.
    MemoryReuse::keepFreedBlocks();
    BenchApplication app(argc, argv);
    // Painted in the application's own style, as its window is.
    ApplicationStyle::install();

    DevBackend::url(); // also points the app's client at the local backend
    DevBackend::reset();
    QElapsedTimer seeding;
    seeding.start();
    const qint64 websiteId = seed();
    std::printf("seeded in %.1f s\n", seeding.elapsed() / 1000.0);
    signInAdmin();
    const WebsiteWithPermission chosen = adminOf(websiteId);

    std::printf("load average %.2f; resident memory before the first round: %.0f MB\n", loadAverage(),
                memoryMB().first);
    bool ok = true;
    for (const Section &section : sections)
        ok &= report(section.name, chosen, section.item, rounds, section.expectedRows, section.goalMs,
                     section.afterRows);
    const auto [rss, peak] = memoryMB();
    std::printf("load average %.2f; VmRSS %.0f MB, peak VmHWM %.0f MB (goal < 300 MB)\n", loadAverage(), rss, peak);

    auto service = PostFixtures::serviceClient();
    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), websiteId).executeWithoutResult());
    return ok ? 0 : 1;
}

} // namespace SectionBench
