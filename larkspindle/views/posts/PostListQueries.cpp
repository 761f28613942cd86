/*
 * Fetches posts through the backend client, either a website's whole list or a single row by id,
 * and tests posts already in memory against a search text without another request.
 */
#include "views/posts/PostListQueries.h"

#include "backend/BackendClient.h"

namespace PostListQueries {

// Queries are named locals: g++ 12 mishandles some temporaries that live
// across a co_await.

QCoro::Task<QList<Post>> posts(BackendClient &client, qint64 websiteId)
{
    Query query = client.from(QStringLiteral("posts"));
    // Posts without a publish date come after all dated ones.
    query.select(QStringLiteral("*"))
        .eq(QStringLiteral("website_id"), websiteId)
        .order(QStringLiteral("publish_date"), SortOrder::Descending, Nulls::Last);
    QList<Post> rows = co_await query.fetch<Post>();
    co_return rows;
}

QCoro::Task<std::optional<Post>> post(BackendClient &client, qint64 postId)
{
    Query query = client.from(QStringLiteral("posts"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), postId);
    const QList<Post> rows = co_await query.fetch<Post>();
    // An id that matches no row is a normal result here, not an error.
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

bool matches(const Post &post, const QString &lowerSearch)
{
    if (post.title.toLower().contains(lowerSearch))
        return true;
    // A post without an excerpt can match by title only.
    return post.excerpt && post.excerpt->toLower().contains(lowerSearch);
}

} // namespace PostListQueries
