#include "views/posts/PostListQueries.h"

#include "backend/BackendClient.h"
#include "models/DateFormatting.h"

namespace {

constexpr qint64 lockLifetimeSeconds = 180;

} // namespace

namespace PostListQueries {

QCoro::Task<QList<Post>> posts(BackendClient &client, qint64 websiteId)
{
    co_return co_await client.from(QStringLiteral("posts"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("website_id"), websiteId)
        .order(QStringLiteral("publish_date"), Order::Descending, Nulls::Last)
        .fetch<Post>();
}

QCoro::Task<std::optional<Post>> post(BackendClient &client, qint64 postId)
{
    const QList<Post> rows = co_await client.from(QStringLiteral("posts"))
                                 .select(QStringLiteral("*"))
                                 .eq(QStringLiteral("id"), postId)
                                 .fetch<Post>();
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QList<Media>> media(BackendClient &client, QList<qint64> mediaIds)
{
    co_return co_await client.from(QStringLiteral("media"))
        .select(QStringLiteral("*"))
        .in(QStringLiteral("id"), mediaIds)
        .fetch<Media>();
}

QCoro::Task<QList<PostTag>> tagLinks(BackendClient &client, QList<qint64> postIds)
{
    co_return co_await client.from(QStringLiteral("posts_tags"))
        .select(QStringLiteral("*"))
        .in(QStringLiteral("post_id"), postIds)
        .fetch<PostTag>();
}

QCoro::Task<QList<DocumentLock>> liveLocks(BackendClient &client, qint64 websiteId, QList<qint64> postIds,
                                           QDateTime now)
{
    co_return co_await client.from(QStringLiteral("document_locks"))
        .select(QString::fromLatin1(DocumentLock::selection))
        .eq(QStringLiteral("website_id"), websiteId)
        .eq(QStringLiteral("document_type"), QStringLiteral("post"))
        .in(QStringLiteral("document_id"), postIds)
        .gte(QStringLiteral("last_heartbeat"), lockCutoffText(now))
        .fetch<DocumentLock>();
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
