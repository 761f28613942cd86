/*
 * Keeps two lookups by id, products and customers, and uses them to turn bare orders into list
 * rows and search hits. A load gathers the ids the orders name, reads the records batch by batch
 * and calls changed after the products and again after the customers, so a row can show its
 * product while its customer is still being read. Lookup, search and row building only consult
 * what is held at that moment: they work before a load has ended and give fuller answers
 * afterwards.
 */
#include "views/orders/OrderRelations.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/widgets/Badge.h"
#include "components/list/RowDecorations.h"
#include "components/list/TextRow.h"

#include <QSet>

#include <memory>

namespace {

// Keeps the order of first appearance: orders with product ids 7, 3, 7 give 7, 3.
QList<qint64> distinct(const QList<Order> &orders, qint64 Order::*field)
{
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const Order &order : orders) {
        if (!seen.contains(order.*field)) {
            seen.insert(order.*field);
            ids.append(order.*field);
        }
    }
    return ids;
}

// Queries are named locals: g++ 12 mishandles some temporaries that live across a co_await.
template<class Record>
QCoro::Task<QList<Record>> readByIds(BackendClient &client, QString table, QList<qint64> ids)
{
    QList<Record> records;
    // Batches run one after another. If a later one throws, the records of the earlier ones go
    // with this frame, because load stores only a complete result.
    for (const QList<qint64> &part : RowDecorations::batches(ids)) {
        Query query = client.from(table);
        query.select(QStringLiteral("*")).in(QStringLiteral("id"), part);
        records.append(co_await query.fetch<Record>());
    }
    co_return records;
}

} // namespace

OrderRelations::OrderRelations(std::function<BackendClient &()> client) : m_client(std::move(client)) {}

// The object must outlive the task, which touches the maps and changed after each suspension; the
// list's afterLoad holds a shared pointer across its co_await for this.
QCoro::Task<> OrderRelations::load(QList<Order> orders)
{
    const QList<qint64> productIds = distinct(orders, &Order::productId);
    const QList<qint64> userIds = distinct(orders, &Order::userId);
    // Without ids there is neither a query nor a call of changed.
    if (!productIds.isEmpty()) {
        const QList<Product> products = co_await readByIds<Product>(m_client(), QStringLiteral("products"), productIds);
        for (const Product &product : products)
            m_products.insert(product.id, product);
        if (changed)
            changed();
    }
    if (!userIds.isEmpty()) {
        const QList<AppUser> users = co_await readByIds<AppUser>(m_client(), QStringLiteral("app_users"), userIds);
        for (const AppUser &user : users)
            m_users.insert(user.id, user);
        if (changed)
            changed();
    }
}

std::optional<Product> OrderRelations::product(const Order &order) const
{
    // Returns a copy, so the result stays valid when a later load inserts into the map.
    const auto found = m_products.constFind(order.productId);
    return found == m_products.constEnd() ? std::nullopt : std::optional<Product>(*found);
}

std::optional<AppUser> OrderRelations::user(const Order &order) const
{
    const auto found = m_users.constFind(order.userId);
    return found == m_users.constEnd() ? std::nullopt : std::optional<AppUser>(*found);
}

bool OrderRelations::matches(const Order &order, const QString &lowerSearch) const
{
    const auto product = m_products.constFind(order.productId);
    if (product != m_products.constEnd() && product->title.toLower().contains(lowerSearch))
        return true;
    // The order's own e-mail counts only while no customer record is held. An order found by that
    // address can therefore drop out once its customer arrives with a different one.
    const auto user = m_users.constFind(order.userId);
    if (user != m_users.constEnd()) {
        if (user->fullName().toLower().contains(lowerSearch) || user->email.toLower().contains(lowerSearch))
            return true;
    } else if (order.customerEmail && order.customerEmail->toLower().contains(lowerSearch)) {
        return true;
    }
    return order.paymentStatus && order.paymentStatus->toLower().contains(lowerSearch);
}

std::optional<QString> orderCustomerText(const Order &order, const std::optional<AppUser> &user)
{
    if (user) {
        const QString name = user->fullName();
        return name.isEmpty() ? user->email : name;
    }
    return order.customerEmail;
}

TextRow OrderRelations::row(const Order &order, bool isSelected, RowUse use) const
{
    // The currency comes from the product, so until that is held the amount is formatted without
    // one.
    const std::optional<Product> product = this->product(order);
    TextRow row;
    row.isSelected = isSelected;
    row.lineSpacing = 6;
    const Badge::Look look = Badge::paymentStatusLook(order.paymentStatus);
    row.trailingBadge = TextRow::BadgeItem{look.text, look.color, true};
    // An amount always has a text: the number itself when it cannot be formatted.
    row.lines.append({TextRow::oneLineText(use, true,
                                           [&] { return order.formattedAmount(product ? product->priceCurrency
                                                                                      : std::nullopt); }),
                      Theme::TextStyle::Headline});
    if (product)
        row.lines.append({product->title, Theme::TextStyle::Subheadline});
    if (const std::optional<QString> customer = orderCustomerText(order, user(order)))
        row.lines.append({*customer, Theme::TextStyle::Caption, true});
    // The date line is appended even without a creation time, so a row has two lines at least and
    // four with product and customer. That growth is why the list must measure again after
    // changed.
    TextRow::Line date{TextRow::oneLineText(use, !order.createdAt.isEmpty(), [&order] { return order.formattedDate(); }),
                       Theme::TextStyle::Caption2};
    date.tertiary = true;
    row.lines.append(date);
    return row;
}
