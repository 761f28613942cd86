// Time from choosing "Events" and "Podcast Episodes" in the home window to the
// list's rows painted, and the process's resident memory, for a website with
// 5,000 events and 2,000 episodes (most with pictures) and 50 live locks on
// episodes.
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_event_episode_lists /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them.
#include "SectionBench.h"

#include "models/DateFormatting.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace {

constexpr int eventCount = 5000;
constexpr int episodeCount = 2000;
constexpr int mediaCount = 300;
constexpr int lockCount = 50;
constexpr int chunk = 1000;

QString description(int index)
{
    return QStringLiteral("Event %1: a morning of **baking** with the neighbourhood, then bread for everyone "
                          "who came. Bring an apron.")
        .arg(index);
}

qint64 seedWebsite()
{
    using namespace PostFixtures;
    const qint64 websiteId = insert(QStringLiteral("websites"),
                                    {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench Bakery")},
                                                 {QStringLiteral("enable_events"), true},
                                                 {QStringLiteral("enable_podcast_episodes"), true},
                                                 {QStringLiteral("enable_media"), true}}})
                                 .first();
    insert(QStringLiteral("website_permissions"), {QJsonObject{{QStringLiteral("user_id"), 1},
                                                               {QStringLiteral("website_id"), websiteId},
                                                               {QStringLiteral("permission_type"), QStringLiteral("admin")}}});
    QJsonArray media;
    for (int index = 0; index < mediaCount; ++index)
        media.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("%1/bench-%2.jpg").arg(websiteId).arg(index)},
                                 {QStringLiteral("website_id"), websiteId}});
    const QList<qint64> mediaIds = insert(QStringLiteral("media"), media);
    const auto imageOf = [&mediaIds](int index) {
        return index % 4 == 0 ? QJsonValue() : QJsonValue(mediaIds.at(index % mediaIds.size()));
    };
    const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());

    for (int first = 0; first < eventCount; first += chunk) {
        QJsonArray events;
        for (int index = first; index < std::min(eventCount, first + chunk); ++index) {
            // A bulk insert wants the same keys in every row: absent values are null.
            const QDateTime begins = start.addSecs(qint64(index) * 7200);
            events.append(QJsonObject{
                {QStringLiteral("website_id"), websiteId},
                {QStringLiteral("posted_by_user_id"), 1},
                {QStringLiteral("title"), QStringLiteral("Bench event number %1").arg(index)},
                {QStringLiteral("slug"), QStringLiteral("bench-event-%1").arg(index)},
                {QStringLiteral("start_date"), index % 50 == 0 ? QJsonValue() : QJsonValue(DateFormatting::isoText(begins))},
                {QStringLiteral("end_date"), index % 3 == 0 ? QJsonValue(DateFormatting::isoText(begins.addSecs(3600)))
                                                            : QJsonValue()},
                {QStringLiteral("description"), description(index)},
                {QStringLiteral("draft"), index % 10 == 0},
                {QStringLiteral("main_image"), imageOf(index)}});
        }
        insert(QStringLiteral("events"), events);
    }
    QList<qint64> episodeIds;
    for (int first = 0; first < episodeCount; first += chunk) {
        QJsonArray episodes;
        for (int index = first; index < std::min(episodeCount, first + chunk); ++index)
            episodes.append(QJsonObject{
                {QStringLiteral("website_id"), websiteId},
                {QStringLiteral("title"), QStringLiteral("Bench episode number %1").arg(index)},
                {QStringLiteral("slug"), QStringLiteral("bench-episode-%1").arg(index)},
                {QStringLiteral("episode_number"), index + 1},
                {QStringLiteral("publish_date"), DateFormatting::isoText(start.addDays(index))},
                {QStringLiteral("draft"), index % 10 == 0},
                {QStringLiteral("image"), imageOf(index)}});
        episodeIds += insert(QStringLiteral("podcast_episodes"), episodes);
    }
    QJsonArray locks;
    for (int index = 0; index < lockCount; ++index) {
        QJsonObject lock = lockRow(websiteId, episodeIds.at(episodeCount - 1 - index * 11), 2, 10);
        lock.insert(QStringLiteral("document_type"), QStringLiteral("podcast_episode"));
        locks.append(lock);
    }
    insert(QStringLiteral("document_locks"), locks);
    return websiteId;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE [ROUNDS] (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    qputenv("LARKSPINDLE_DEVBACKEND_ENV", argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QApplication app(argc, argv);

    DevBackend::url(); // also points the app's client at the local backend
    DevBackend::reset();
    auto service = PostFixtures::serviceClient();
    QElapsedTimer seeding;
    seeding.start();
    const qint64 websiteId = seedWebsite();
    std::printf("seeded %d events and %d episodes in %.1f s\n", eventCount, episodeCount,
                seeding.elapsed() / 1000.0);
    SectionBench::signInAdmin();
    const WebsiteWithPermission chosen = SectionBench::adminOf(websiteId);

    std::printf("load average %.2f; resident memory before the first round: %.0f MB\n",
                SectionBench::loadAverage(), SectionBench::memoryMB().first);
    bool ok = SectionBench::report("events", chosen, SidebarItem::Events, rounds, eventCount, 500);
    ok &= SectionBench::report("episodes", chosen, SidebarItem::PodcastEpisodes, rounds, episodeCount, 500);
    const auto [rss, peak] = SectionBench::memoryMB();
    std::printf("load average %.2f; VmRSS %.0f MB, peak VmHWM %.0f MB\n", SectionBench::loadAverage(), rss, peak);

    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), websiteId).executeWithoutResult());
    return ok ? 0 : 1;
}
