#pragma once

#include "components/list/TextRow.h"
#include "models/AppUser.h"
#include "models/Order.h"
#include "models/Product.h"

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class BackendClient;

// The products and customers of a website's orders, by id. The maps only grow:
// a load stores what it read over what was held; nothing is ever removed.
class OrderRelations
{
public:
    explicit OrderRelations(std::function<BackendClient &()> client);

    // Reads the products, then the customers, of these orders with in-list reads
    // cut so every address stays short. Throws on the first failure (the
    // customers are then not read); what was stored before stays.
    QCoro::Task<> load(QList<Order> orders);

    // Runs whenever a read stored what it found.
    std::function<void()> changed;

    std::optional<Product> product(const Order &order) const;
    std::optional<AppUser> user(const Order &order) const;

    // Whether an order passes the lower-cased, non-empty search text.
    bool matches(const Order &order, const QString &lowerSearch) const;
    // The row of an order: amount with its payment status, product, customer, date.
    TextRow row(const Order &order, bool isSelected, RowUse use = RowUse::Painting) const;

private:
    std::function<BackendClient &()> m_client;
    QHash<qint64, Product> m_products;
    QHash<qint64, AppUser> m_users;
};

// The customer text of a row: the customer's name, else their e-mail; without a
// customer record the order's own e-mail.
std::optional<QString> orderCustomerText(const Order &order, const std::optional<AppUser> &user);
