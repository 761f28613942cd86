// Time from choosing "Posts" in the home window to the post list's rows painted,
// and the process's resident memory, for a website with 10,000 posts (with
// thumbnails, tag links and a few live locks). Also the time until the reads
// after the posts (media, tag counts, locks) have finished.
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_post_list /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them.
#include "BenchMeasure.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTimer>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using BenchMeasure::memoryMB;

constexpr int postCount = 10000;
constexpr int mediaCount = 300;
constexpr int chunk = 1000;

QString paragraph(int index)
{
    return QStringLiteral("Paragraph %1 of the post: flour, water, salt and time. The dough rests overnight, "
                          "then it is shaped, proofed again and baked hot until the crust sings.\n\n")
        .arg(index);
}

// A website of its own with everything the list reads; returns its id.
qint64 seedWebsite(BackendClient &service)
{
    using namespace PostFixtures;
    const qint64 websiteId = insert(QStringLiteral("websites"),
                                    {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench Bakery")},
                                                 {QStringLiteral("enable_posts"), true},
                                                 {QStringLiteral("enable_tags"), true},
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
    QJsonArray tags;
    for (int index = 0; index < 8; ++index)
        tags.append(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("Tag %1").arg(index)},
                                {QStringLiteral("website_id"), websiteId}});
    const QList<qint64> tagIds = insert(QStringLiteral("tags"), tags);

    QString body;
    for (int index = 0; index < 8; ++index)
        body += paragraph(index);
    const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());
    QList<qint64> postIds;
    for (int first = 0; first < postCount; first += chunk) {
        QJsonArray posts;
        for (int index = first; index < std::min(postCount, first + chunk); ++index) {
            QJsonObject post = postRow(websiteId, QStringLiteral("Bench post number %1").arg(index),
                                       DateFormatting::isoText(start.addSecs(qint64(index) * 3600)));
            post.insert(QStringLiteral("slug"), QStringLiteral("bench-post-%1").arg(index));
            post.insert(QStringLiteral("body"), body);
            // A bulk insert wants the same keys in every row: absent values are null.
            post.insert(QStringLiteral("excerpt"),
                        index % 3 == 0 ? QJsonValue() : QJsonValue(QStringLiteral("A short excerpt for post %1, long "
                                                                                  "enough to wrap onto a second line "
                                                                                  "in the list.")
                                                                       .arg(index)));
            post.insert(QStringLiteral("main_image"),
                        index % 4 == 0 ? QJsonValue() : QJsonValue(mediaIds.at(index % mediaIds.size())));
            post.insert(QStringLiteral("draft"), index % 10 == 0);
            posts.append(post);
        }
        postIds += insert(QStringLiteral("posts"), posts);
    }
    for (int first = 0; first < postCount; first += chunk) {
        QJsonArray links;
        for (int index = first; index < std::min(postCount, first + chunk); ++index) {
            for (int tag = 0; tag < index % 3; ++tag)
                links.append(QJsonObject{{QStringLiteral("post_id"), postIds.at(index)},
                                         {QStringLiteral("tag_id"), tagIds.at((index + tag) % tagIds.size())}});
        }
        if (!links.isEmpty())
            insert(QStringLiteral("posts_tags"), links);
    }
    QJsonArray locks;
    for (int index = 0; index < 30; ++index)
        locks.append(lockRow(websiteId, postIds.at(postCount - 1 - index * 7), 2, 10));
    insert(QStringLiteral("document_locks"), locks);
    Q_UNUSED(service);
    return websiteId;
}

// Shows the home window on its first section, then chooses "Posts".
BenchMeasure::Opening measure(const WebsiteWithPermission &chosen, double *rss)
{
    BenchMeasure::Home home(chosen);
    QElapsedTimer timer;
    timer.start();
    home.view->requestSectionChange(SidebarItem::Posts);
    auto *list = qobject_cast<PostListView *>(home.view->listColumn());
    if (!list)
        return {};
    const BenchMeasure::Opening round = BenchMeasure::awaitRows(list->column(), timer);
    *rss = memoryMB().first;
    if (list->column()->rows().size() != postCount)
        std::fprintf(stderr, "the list shows %lld rows\n", qlonglong(list->column()->rows().size()));
    return round;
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
    const qint64 websiteId = seedWebsite(*service);
    std::printf("seeded %d posts in %.1f s\n", postCount, seeding.elapsed() / 1000.0);

    const WebsiteWithPermission chosen = BenchMeasure::signInAdmin(websiteId);

    const double baseline = memoryMB().first;
    std::printf("resident memory before the first round: %.0f MB\n", baseline);
    QList<qint64> painted;
    bool failed = false;
    for (int index = 0; index < rounds; ++index) {
        double roundRss = 0;
        const BenchMeasure::Opening round = measure(chosen, &roundRss);
        std::printf("round %d: rows painted %lld ms (posts arrived and decoded %lld ms, then laid out and "
                    "painted %lld ms), reads after the posts done %lld ms, VmRSS %.0f MB\n",
                    index + 1, qlonglong(round.painted), qlonglong(round.arrived),
                    qlonglong(round.painted - round.arrived), qlonglong(round.finished), roundRss);
        failed |= round.painted < 0 || round.finished < 0;
        painted.append(round.painted);
    }
    std::sort(painted.begin(), painted.end());
    const auto [rss, peak] = memoryMB();
    std::printf("median time to rows painted: %lld ms (goal < 1000 ms)\n", qlonglong(painted.at(painted.size() / 2)));
    std::printf("VmRSS %.0f MB, peak VmHWM %.0f MB (goal < 300 MB)\n", rss, peak);

    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), websiteId).executeWithoutResult());
    return failed ? 1 : 0;
}
