// Time from choosing "Orders" in the home window to the order list's rows
// painted, and the process's resident memory, for a website with 20,000
// orders over 500 products and 2,000 customers; then the same for "Users",
// with those 2,000 customers as the website's users (and its admin).
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_orders_users /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them; the customers stay until the
// backend's next reset.
#include "SectionBench.h"

#include "models/DateFormatting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <functional>

namespace {

constexpr int orderCount = 20000;
constexpr int productCount = 500;
constexpr int customerCount = 2000;
constexpr int chunk = 1000;

QList<qint64> insertInChunks(const QString &table, int count, const std::function<QJsonObject(int)> &row)
{
    QList<qint64> ids;
    for (int first = 0; first < count; first += chunk) {
        QJsonArray rows;
        for (int index = first; index < std::min(count, first + chunk); ++index)
            rows.append(row(index));
        ids += PostFixtures::insert(table, rows);
    }
    return ids;
}

qint64 seedWebsite()
{
    const qint64 websiteId = SectionBench::insertWebsite({QStringLiteral("enable_products")});
    const QList<qint64> productIds = insertInChunks(QStringLiteral("products"), productCount, [websiteId](int index) {
        return QJsonObject{{QStringLiteral("slug"), QStringLiteral("bench-product-%1").arg(index)},
                           {QStringLiteral("title"), QStringLiteral("Bench product %1").arg(index)},
                           {QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("price_amount"), 10.0 + index % 90},
                           {QStringLiteral("price_currency"), QStringLiteral("usd")}};
    });
    const QString email = QStringLiteral("bench-%1-%2@example.com");
    const QList<qint64> customers = insertInChunks(QStringLiteral("app_users"), customerCount, [&](int index) {
        return QJsonObject{{QStringLiteral("email"), email.arg(websiteId).arg(index)},
                           {QStringLiteral("first_name"), QStringLiteral("Customer")},
                           {QStringLiteral("last_name"), QStringLiteral("Number %1").arg(index)}};
    });
    insertInChunks(QStringLiteral("website_permissions"), customerCount, [&](int index) {
        return QJsonObject{{QStringLiteral("user_id"), customers.at(index)},
                           {QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("permission_type"), QStringLiteral("user")}};
    });
    const QDateTime start = QDateTime(QDate(2022, 1, 1), QTime(8, 0), QTimeZone::utc());
    insertInChunks(QStringLiteral("orders"), orderCount, [&](int index) {
        const int customer = (index * 7) % customerCount;
        return QJsonObject{{QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("created_at"), DateFormatting::isoText(start.addSecs(qint64(index) * 1800))},
                           {QStringLiteral("user_id"), customers.at(customer)},
                           {QStringLiteral("product_id"), productIds.at((index * 13) % productCount)},
                           {QStringLiteral("amount_paid"), 5.0 + index % 200},
                           {QStringLiteral("payment_status"),
                            index % 10 == 0 ? QStringLiteral("pending") : QStringLiteral("succeeded")},
                           {QStringLiteral("address_city"), QStringLiteral("Harbour Town")},
                           {QStringLiteral("customer_email"), email.arg(websiteId).arg(customer)}};
    });
    std::printf("%d orders over %d products and %d customers\n", orderCount, productCount, customerCount);
    return websiteId;
}

} // namespace

int main(int argc, char **argv)
{
    return SectionBench::run(argc, argv, &seedWebsite, {{"orders", SidebarItem::Orders, orderCount, 1000},
                                                        {"users", SidebarItem::Users, customerCount + 1, 1000}});
}
