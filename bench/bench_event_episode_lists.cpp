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
    const qint64 websiteId = SectionBench::insertWebsite(
        {QStringLiteral("enable_events"), QStringLiteral("enable_podcast_episodes"), QStringLiteral("enable_media")});
    const QList<qint64> mediaIds = SectionBench::insertMedia(websiteId, mediaCount);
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
    return SectionBench::run(argc, argv, &seedWebsite, {{"events", SidebarItem::Events, eventCount, 500},
                               {"episodes", SidebarItem::PodcastEpisodes, episodeCount, 500}});
}
