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
#include "SectionBench.h"

#include "models/DateFormatting.h"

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
qint64 seedWebsite()
{
    using namespace PostFixtures;
    const qint64 websiteId = SectionBench::insertWebsite(
        {QStringLiteral("enable_posts"), QStringLiteral("enable_tags"), QStringLiteral("enable_media")});
    const QList<qint64> mediaIds = SectionBench::insertMedia(websiteId, mediaCount);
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
    return websiteId;
}

} // namespace

int main(int argc, char **argv)
{
    return SectionBench::run(argc, argv, &seedWebsite, {{"posts", SidebarItem::Posts, postCount, 1000}});
}
