/*
 * Reads a website's products and tags from the backend, and decides which of the products already
 * held stay in a list. Each read builds a query, awaits its typed rows and passes them on, so an
 * error thrown by the await reaches whoever awaits the read. The two predicates work only on their
 * arguments, so search and filters can be applied again without another read.
 */
#include "views/products/ProductListQueries.h"

#include "backend/BackendClient.h"

namespace ProductListQueries {

// Queries are named locals: g++ 12 mishandles some temporaries that live
// across a co_await.

QCoro::Task<QList<Product>> products(BackendClient &client, qint64 websiteId, Ordering ordering)
{
    Query query = client.from(QStringLiteral("products"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("website_id"), websiteId);
    if (ordering == Ordering::NewestFirst) {
        // The id breaks ties between products created at the same moment, so their order stays the
        // same from read to read.
        query.order(QStringLiteral("created_at"), SortOrder::Descending)
            .order(QStringLiteral("id"), SortOrder::Descending);
    } else {
        query.order(QStringLiteral("order"), SortOrder::Ascending, Nulls::Last)
            .order(QStringLiteral("created_at"), SortOrder::Descending, Nulls::Last);
    }
    QList<Product> rows = co_await query.fetch<Product>();
    co_return rows;
}

QCoro::Task<std::optional<Product>> product(BackendClient &client, qint64 productId)
{
    Query query = client.from(QStringLiteral("products"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), productId);
    const QList<Product> rows = co_await query.fetch<Product>();
    // An id that matches nothing gives an empty list, on which first() must not be called.
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QList<Tag>> tags(BackendClient &client, qint64 websiteId)
{
    Query query = client.from(QStringLiteral("tags"));
    query.select(QStringLiteral("*"))
        .eq(QStringLiteral("website_id"), websiteId)
        .order(QStringLiteral("tag_name"), SortOrder::Ascending);
    QList<Tag> rows = co_await query.fetch<Tag>();
    co_return rows;
}

bool matches(const Product &product, const QString &lowerSearch)
{
    if (product.title.toLower().contains(lowerSearch))
        return true;
    if (product.description && product.description->toLower().contains(lowerSearch))
        return true;
    return product.shortDescription && product.shortDescription->toLower().contains(lowerSearch);
}

bool passes(const Product &product, const Filters &filters, const QHash<qint64, QSet<qint64>> &productTagIds)
{
    // Zero, negative and absent stock all fail here.
    if (filters.inStockOnly && !(product.stock && *product.stock > 0))
        return false;
    if (!filters.tagIds.isEmpty()) {
        const auto linked = productTagIds.constFind(product.id);
        // One shared tag is enough: filters {3, 7} pass a product tagged {7, 9}. A product without
        // an entry fails.
        if (linked == productTagIds.cend() || !linked->intersects(filters.tagIds))
            return false;
    }
    return true;
}

} // namespace ProductListQueries
