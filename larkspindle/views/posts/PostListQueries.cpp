#include "views/posts/PostListQueries.h"

#include "backend/BackendClient.h"
#include "models/DateFormatting.h"

namespace {

constexpr qint64 lockLifetimeSeconds = 180;

// Room for the ids of one in-list request. Servers refuse addresses longer
// than about 8 KB, and the ids of a website with thousands of posts would pass
// that in one request; the rest of the address stays well under 2 KB.
constexpr qsizetype idListBudget = 6000;

// The ids cut into batches whose encoded lists fit the budget, in order.
QList<QList<qint64>> batches(const QList<qint64> &ids)
{
    QList<QList<qint64>> parts;
    qsizetype used = 0;
    for (qint64 id : ids) {
        // The digits and the comma, which travels percent-encoded.
        const qsizetype cost = QString::number(id).size() + 3;
        if (parts.isEmpty() || used + cost > idListBudget) {
            parts.append(QList<qint64>());
            used = 0;
        }
        parts.last().append(id);
        used += cost;
    }
    return parts;
}

} // namespace

namespace PostListQueries {

// Queries are named locals: g++ 12 mishandles some temporaries that live
// across a co_await.

QCoro::Task<QList<Post>> posts(BackendClient &client, qint64 websiteId)
{
    Query query = client.from(QStringLiteral("posts"));
    query.select(QStringLiteral("*"))
        .eq(QStringLiteral("website_id"), websiteId)
        .order(QStringLiteral("publish_date"), Order::Descending, Nulls::Last);
    QList<Post> rows = co_await query.fetch<Post>();
    co_return rows;
}

QCoro::Task<std::optional<Post>> post(BackendClient &client, qint64 postId)
{
    Query query = client.from(QStringLiteral("posts"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), postId);
    const QList<Post> rows = co_await query.fetch<Post>();
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Each of the in-list reads below makes one request per batch of ids, one
// after the other; the first failure fails the whole read.

QCoro::Task<QList<Media>> media(BackendClient &client, QList<qint64> mediaIds)
{
    QList<Media> rows;
    const QList<QList<qint64>> parts = batches(mediaIds);
    for (const QList<qint64> &ids : parts) {
        Query query = client.from(QStringLiteral("media"));
        query.select(QStringLiteral("*")).in(QStringLiteral("id"), ids);
        rows += co_await query.fetch<Media>();
    }
    co_return rows;
}

QCoro::Task<QList<PostTag>> tagLinks(BackendClient &client, QList<qint64> postIds)
{
    QList<PostTag> rows;
    const QList<QList<qint64>> parts = batches(postIds);
    for (const QList<qint64> &ids : parts) {
        Query query = client.from(QStringLiteral("posts_tags"));
        query.select(QStringLiteral("*")).in(QStringLiteral("post_id"), ids);
        rows += co_await query.fetch<PostTag>();
    }
    co_return rows;
}

QCoro::Task<QList<DocumentLock>> liveLocks(BackendClient &client, qint64 websiteId, QList<qint64> postIds,
                                           QDateTime now)
{
    // One cut-off for every batch.
    const QString cutoff = lockCutoffText(now);
    QList<DocumentLock> rows;
    const QList<QList<qint64>> parts = batches(postIds);
    for (const QList<qint64> &ids : parts) {
        Query query = client.from(QStringLiteral("document_locks"));
        query.select(QString::fromLatin1(DocumentLock::selection))
            .eq(QStringLiteral("website_id"), websiteId)
            .eq(QStringLiteral("document_type"), QStringLiteral("post"))
            .in(QStringLiteral("document_id"), ids)
            .gte(QStringLiteral("last_heartbeat"), cutoff);
        rows += co_await query.fetch<DocumentLock>();
    }
    co_return rows;
}

QString lockCutoffText(const QDateTime &now)
{
    // isoText drops the fraction of the second.
    return DateFormatting::isoText(now.addSecs(-lockLifetimeSeconds));
}

bool matches(const Post &post, const QString &lowerSearch)
{
    if (post.title.toLower().contains(lowerSearch))
        return true;
    return post.excerpt && post.excerpt->toLower().contains(lowerSearch);
}

} // namespace PostListQueries
