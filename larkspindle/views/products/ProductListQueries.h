#pragma once

#include "models/Product.h"
#include "models/Tag.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The reads and the narrowing rules behind a website's product list. Each
// read throws the backend's error.
namespace ProductListQueries {

// How a list orders the products: the home window's column lists the newest
// first; the products screen lists them in the shop's own order.
enum class Ordering {
    NewestFirst,  // created_at descending, then id descending
    ShopOrder,    // "order" ascending, then created_at descending, nulls last in both
};

// Every product of the website.
QCoro::Task<QList<Product>> products(BackendClient &client, qint64 websiteId, Ordering ordering);
// One product re-read by id; none when it is gone.
QCoro::Task<std::optional<Product>> product(BackendClient &client, qint64 productId);
// The website's tags by name.
QCoro::Task<QList<Tag>> tags(BackendClient &client, qint64 websiteId);

// Search of the list: `lowerSearch` (already lower-cased, not empty) within the
// lower-cased title, description or short description.
bool matches(const Product &product, const QString &lowerSearch);

// The list's own filters beside the search.
struct Filters
{
    // Only products with a stock above 0 (an absent stock is dropped).
    bool inStockOnly = false;
    // Only products linked to at least one of these tags; empty: no tag filter.
    QSet<qint64> tagIds;

    bool isActive() const { return inStockOnly || !tagIds.isEmpty(); }
    bool operator==(const Filters &) const = default;
};

// Whether a product passes `filters`; `productTagIds` holds the tags of each
// product (a product without an entry has none).
bool passes(const Product &product, const Filters &filters, const QHash<qint64, QSet<qint64>> &productTagIds);

} // namespace ProductListQueries
