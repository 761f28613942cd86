// Time from choosing "Orders" in the home window to the order list's rows
// painted, and the process's resident memory, for a website with 20,000
// orders over 500 products and 2,000 customers; then the same for "Users"
// with those 2,000 people as the website's users.
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_orders_users /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them.
#include "BenchMeasure.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "backend/Query.h"
#include "components/ListColumnBase.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"
#include "views/orders/OrderListView.h"
#include "views/users/UserListView.h"

#include <QApplication>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTimer>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int orderCount = 20000;
constexpr int productCount = 500;
constexpr int customerCount = 2000;
constexpr int chunk = 1000;

QList<qint64> insertInChunks(const QString &table, const std::function<QJsonObject(int)> &row, int count)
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

struct Seeded
{
    qint64 websiteId = 0;
    QList<qint64> customerIds;
};

Seeded seed()
{
    using PostFixtures::insert;
    Seeded seeded;
    seeded.websiteId = insert(QStringLiteral("websites"),
                              {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench Shop")},
                                           {QStringLiteral("enable_products"), true},
                                           {QStringLiteral("enable_media"), true}}})
                           .first();
    const qint64 websiteId = seeded.websiteId;
    insert(QStringLiteral("website_permissions"), {QJsonObject{{QStringLiteral("user_id"), 1},
                                                               {QStringLiteral("website_id"), websiteId},
                                                               {QStringLiteral("permission_type"), QStringLiteral("admin")}}});
    const QList<qint64> productIds = insertInChunks(QStringLiteral("products"), [websiteId](int index) {
        return QJsonObject{{QStringLiteral("slug"), QStringLiteral("bench-product-%1").arg(index)},
                           {QStringLiteral("title"), QStringLiteral("Bench product %1").arg(index)},
                           {QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("price_amount"), 10.0 + index % 90},
                           {QStringLiteral("price_currency"), QStringLiteral("usd")}};
    }, productCount);
    seeded.customerIds = insertInChunks(QStringLiteral("app_users"), [websiteId](int index) {
        return QJsonObject{{QStringLiteral("email"), QStringLiteral("bench-%1-%2@example.com").arg(websiteId).arg(index)},
                           {QStringLiteral("first_name"), QStringLiteral("Customer")},
                           {QStringLiteral("last_name"), QStringLiteral("Number %1").arg(index)}};
    }, customerCount);
    const QList<qint64> customers = seeded.customerIds;
    // The customers are the website's users too.
    insertInChunks(QStringLiteral("website_permissions"), [websiteId, &customers](int index) {
        return QJsonObject{{QStringLiteral("user_id"), customers.at(index)},
                           {QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("permission_type"), QStringLiteral("user")}};
    }, customerCount);
    const QDateTime start = QDateTime(QDate(2022, 1, 1), QTime(8, 0), QTimeZone::utc());
    insertInChunks(QStringLiteral("orders"), [&](int index) {
        return QJsonObject{{QStringLiteral("website_id"), websiteId},
                           {QStringLiteral("created_at"), DateFormatting::isoText(start.addSecs(qint64(index) * 1800))},
                           {QStringLiteral("user_id"), customers.at((index * 7) % customers.size())},
                           {QStringLiteral("product_id"), productIds.at((index * 13) % productIds.size())},
                           {QStringLiteral("amount_paid"), 5.0 + index % 200},
                           {QStringLiteral("payment_status"), index % 10 == 0 ? QStringLiteral("pending")
                                                                              : QStringLiteral("succeeded")},
                           {QStringLiteral("address_city"), QStringLiteral("Harbour Town")},
                           {QStringLiteral("customer_email"),
                            QStringLiteral("bench-%1-%2@example.com").arg(websiteId).arg((index * 7) % customers.size())}};
    }, orderCount);
    return seeded;
}

struct Round
{
    // The first rows arrived and were decoded.
    qint64 arrived = -1;
    qint64 painted = -1;
    qint64 finished = -1;
    qsizetype rows = 0;
    double rss = 0;
};

// Shows the home window on its first section, then chooses `item`.
template<class ListView>
Round measure(const WebsiteWithPermission &chosen, SidebarItem item)
{
    UnsavedChangesManager guard;
    PopoutWindowTracker tracker;
    AppUser user;
    user.id = 1;
    user.email = QStringLiteral("admin@example.com");
    auto home = std::make_unique<HomeView>(ViewEnvironment{nullptr, &guard, &tracker, false}, user, chosen);
    home->resize(1180, 760);
    home->show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    Round round;
    QElapsedTimer timer;
    QEventLoop loop;
    timer.start();
    home->requestSectionChange(item);
    auto *list = dynamic_cast<ListView *>(home->listColumn());
    if (!list)
        return round;
    QListView *rows = list->listView();

    // Rows are painted once the viewport has had a paint event while rows are shown.
    BenchMeasure::PaintWatch watch;
    watch.painted = [&] {
        if (round.painted < 0 && list->content() == ListColumnBase::Content::Rows)
            round.painted = timer.elapsed();
        if (round.painted >= 0 && round.finished >= 0)
            loop.quit();
    };
    rows->viewport()->installEventFilter(&watch);
    QObject::connect(list, &ListColumnBase::contentChanged, &loop, [&](ListColumnBase::Content content) {
        if (content == ListColumnBase::Content::Rows && round.arrived < 0)
            round.arrived = timer.elapsed();
    });
    QObject::connect(list, &ListColumnBase::loadFinished, &loop, [&] {
        round.finished = timer.elapsed();
        if (round.painted >= 0)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    rows->viewport()->removeEventFilter(&watch);
    round.rss = BenchMeasure::memoryMB().first;
    round.rows = list->rows().size();
    return round;
}

template<class ListView>
bool runRounds(const char *name, const WebsiteWithPermission &chosen, SidebarItem item, int expected, int rounds)
{
    QList<qint64> painted;
    bool failed = false;
    for (int index = 0; index < rounds; ++index) {
        const Round round = measure<ListView>(chosen, item);
        std::printf("%s round %d: rows painted %lld ms (rows arrived and decoded %lld ms), all reads done %lld ms, "
                    "%lld rows, VmRSS %.0f MB\n",
                    name, index + 1, qlonglong(round.painted), qlonglong(round.arrived), qlonglong(round.finished),
                    qlonglong(round.rows), round.rss);
        failed |= round.painted < 0 || round.rows != expected;
        painted.append(round.painted);
    }
    std::sort(painted.begin(), painted.end());
    std::printf("%s: median time to rows painted %lld ms (goal < 1000 ms)\n", name,
                qlonglong(painted.at(painted.size() / 2)));
    return !failed;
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
    const Seeded seeded = seed();
    std::printf("seeded %d orders, %d products, %d customers in %.1f s\n", orderCount, productCount, customerCount,
                seeding.elapsed() / 1000.0);

    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    const QString email = QStringLiteral("admin@example.com");
    awaitTask(backendClient().auth().signInWithOtp(email));
    awaitTask(backendClient().auth().verifyOtp(email, DevBackend::latestCode(email)));
    WebsiteWithPermission chosen{PostFixtures::website(backendClient(), seeded.websiteId), {}};
    chosen.permission.permissionType = PermissionType::Admin;

    // The orders request alone (backend, transfer and JSON parsing, no records), as signed in.
    {
        QElapsedTimer alone;
        alone.start();
        Query orders = backendClient().from(QStringLiteral("orders"));
        orders.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), seeded.websiteId)
            .order(QStringLiteral("created_at"), SortOrder::Descending);
        const QJsonValue rows = awaitTask(orders.execute());
        std::printf("the orders request alone: %lld ms for %lld rows\n", qlonglong(alone.elapsed()),
                    qlonglong(rows.toArray().size()));
    }
    std::printf("load average before the rounds: %s\n", qPrintable(BenchMeasure::loadAverage()));
    std::printf("resident memory before the first round: %.0f MB\n", BenchMeasure::memoryMB().first);
    bool ok = runRounds<OrderListView>("orders", chosen, SidebarItem::Orders, orderCount, rounds);
    const auto [ordersRss, ordersPeak] = BenchMeasure::memoryMB();
    std::printf("after the orders: VmRSS %.0f MB, peak VmHWM %.0f MB (goal < 300 MB)\n", ordersRss, ordersPeak);
    ok &= runRounds<UserListView>("users", chosen, SidebarItem::Users, customerCount + 1, rounds);
    const auto [rss, peak] = BenchMeasure::memoryMB();
    std::printf("at the end: VmRSS %.0f MB, peak VmHWM %.0f MB\n", rss, peak);
    std::printf("load average after the rounds: %s\n", qPrintable(BenchMeasure::loadAverage()));

    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), seeded.websiteId)
                  .executeWithoutResult());
    for (qsizetype first = 0; first < seeded.customerIds.size(); first += 200) {
        Query remove = service->from(QStringLiteral("app_users"));
        remove.remove().in(QStringLiteral("id"), seeded.customerIds.mid(first, 200));
        awaitTask(remove.executeWithoutResult());
    }
    return ok ? 0 : 1;
}
