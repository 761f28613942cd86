// Time from choosing "Products" in the home window to the product list's rows
// painted, time from a filter change (three tags and "In stock only") to the
// rows repainted, and the process's resident memory, for a website with 5,000
// products, 500 tags, 20,000 tag links and 30 live locks.
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_product_list /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them.
#include "BenchMeasure.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"
#include "views/products/ProductListView.h"

#include <QApplication>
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

using BenchMeasure::memoryMB;

constexpr int productCount = 5000;
constexpr int tagCount = 500;
constexpr int linkCount = 20000;
constexpr int lockCount = 30;
constexpr int mediaCount = 300;
constexpr int chunk = 1000;

struct Seeded
{
    qint64 websiteId = 0;
    QList<qint64> tagIds;
};

// A website of its own with everything the list reads.
Seeded seedWebsite()
{
    using namespace PostFixtures;
    Seeded seeded;
    seeded.websiteId = insert(QStringLiteral("websites"),
                              {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench Shop")},
                                           {QStringLiteral("enable_products"), true},
                                           {QStringLiteral("enable_stock"), true},
                                           {QStringLiteral("enable_tags"), true},
                                           {QStringLiteral("enable_media"), true}}})
                           .first();
    const qint64 websiteId = seeded.websiteId;
    insert(QStringLiteral("website_permissions"), {QJsonObject{{QStringLiteral("user_id"), 1},
                                                               {QStringLiteral("website_id"), websiteId},
                                                               {QStringLiteral("permission_type"), QStringLiteral("admin")}}});
    QJsonArray media;
    for (int index = 0; index < mediaCount; ++index)
        media.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("%1/bench-%2.jpg").arg(websiteId).arg(index)},
                                 {QStringLiteral("website_id"), websiteId}});
    const QList<qint64> mediaIds = insert(QStringLiteral("media"), media);
    QJsonArray tags;
    for (int index = 0; index < tagCount; ++index)
        tags.append(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("Tag %1").arg(index, 3, 10, QLatin1Char('0'))},
                                {QStringLiteral("website_id"), websiteId}});
    seeded.tagIds = insert(QStringLiteral("tags"), tags);

    const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());
    QList<qint64> productIds;
    for (int first = 0; first < productCount; first += chunk) {
        QJsonArray products;
        for (int index = first; index < std::min(productCount, first + chunk); ++index) {
            // A bulk insert wants the same keys in every row: absent values are null.
            products.append(QJsonObject{
                {QStringLiteral("slug"), QStringLiteral("bench-product-%1").arg(index)},
                {QStringLiteral("title"), QStringLiteral("Bench product number %1").arg(index)},
                {QStringLiteral("created_at"), DateFormatting::isoText(start.addSecs(qint64(index) * 3600))},
                {QStringLiteral("website_id"), websiteId},
                {QStringLiteral("product_type"), index % 5 == 0 ? QStringLiteral("digital") : QStringLiteral("physical")},
                {QStringLiteral("short_description"),
                 index % 3 == 0 ? QJsonValue()
                                : QJsonValue(QStringLiteral("A short description of product %1, long enough to wrap "
                                                            "onto a second line in the list.")
                                                 .arg(index))},
                {QStringLiteral("description"), QStringLiteral("Made by hand, batch %1.").arg(index)},
                {QStringLiteral("main_image"), index % 4 == 0 ? QJsonValue() : QJsonValue(mediaIds.at(index % mediaIds.size()))},
                {QStringLiteral("price_currency"), QStringLiteral("USD")},
                {QStringLiteral("price_amount"), 5 + (index % 40) * 0.5},
                {QStringLiteral("draft"), index % 10 == 0},
                {QStringLiteral("stock"), index % 7 == 0 ? QJsonValue() : QJsonValue(index % 13)}});
        }
        productIds += insert(QStringLiteral("products"), products);
    }
    // Four links a product, to tags spread over the whole set.
    QJsonArray links;
    for (int index = 0; index < linkCount; ++index) {
        const int product = index / 4;
        links.append(QJsonObject{{QStringLiteral("product_id"), productIds.at(product)},
                                 {QStringLiteral("tag_id"), seeded.tagIds.at((product * 7 + index % 4 * 131) % tagCount)}});
        if (links.size() == chunk) {
            insert(QStringLiteral("product_tags"), links);
            links = QJsonArray();
        }
    }
    if (!links.isEmpty())
        insert(QStringLiteral("product_tags"), links);
    QJsonArray locks;
    for (int index = 0; index < lockCount; ++index) {
        QJsonObject lock = lockRow(websiteId, productIds.at(productCount - 1 - index * 7), 2, 10);
        lock.insert(QStringLiteral("document_type"), QStringLiteral("product"));
        locks.append(lock);
    }
    insert(QStringLiteral("document_locks"), locks);
    return seeded;
}

struct Round
{
    BenchMeasure::Opening opening;
    qint64 filtered = -1;
    qsizetype filteredRows = -1;
    double rss = 0;
};

// Shows the home window on its first section, chooses "Products", then
// changes the filters.
Round measure(const WebsiteWithPermission &chosen, const QSet<qint64> &filterTags)
{
    BenchMeasure::Home home(chosen);
    Round round;
    QElapsedTimer timer;
    timer.start();
    home.view->requestSectionChange(SidebarItem::Products);
    auto *list = qobject_cast<ProductListView *>(home.view->listColumn());
    if (!list)
        return round;
    round.opening = BenchMeasure::awaitRows(list->column(), timer);
    if (list->column()->rows().size() != productCount)
        std::fprintf(stderr, "the list shows %lld rows\n", qlonglong(list->column()->rows().size()));

    // The filter change: from the new filters to the next paint of the rows.
    QEventLoop repaint;
    BenchMeasure::PaintWatch watch;
    watch.painted = [&] {
        if (round.filtered < 0) {
            round.filtered = timer.elapsed();
            repaint.quit();
        }
    };
    QWidget *viewport = list->column()->listView()->viewport();
    viewport->installEventFilter(&watch);
    QTimer::singleShot(5000, &repaint, &QEventLoop::quit);
    timer.restart();
    list->setFilters({true, filterTags});
    repaint.exec();
    viewport->removeEventFilter(&watch);
    round.filteredRows = list->column()->shownRows().size();
    round.rss = memoryMB().first;
    return round;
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
    const Seeded seeded = seedWebsite();
    std::printf("seeded %d products, %d tags, %d tag links, %d locks in %.1f s\n", productCount, tagCount, linkCount,
                lockCount, seeding.elapsed() / 1000.0);

    const WebsiteWithPermission chosen = BenchMeasure::signInAdmin(seeded.websiteId);
    const QSet<qint64> filterTags{seeded.tagIds.at(3), seeded.tagIds.at(140), seeded.tagIds.at(377)};

    std::printf("resident memory before the first round: %.0f MB\n", memoryMB().first);
    QList<qint64> painted;
    QList<qint64> filtered;
    bool failed = false;
    for (int index = 0; index < rounds; ++index) {
        const Round round = measure(chosen, filterTags);
        std::printf("round %d: rows painted %lld ms (products arrived and decoded %lld ms), reads after the products "
                    "done %lld ms, filter change repainted %lld ms (%lld rows left), VmRSS %.0f MB\n",
                    index + 1, qlonglong(round.opening.painted), qlonglong(round.opening.arrived),
                    qlonglong(round.opening.finished), qlonglong(round.filtered), qlonglong(round.filteredRows),
                    round.rss);
        failed |= round.opening.painted < 0 || round.opening.finished < 0 || round.filtered < 0;
        painted.append(round.opening.painted);
        filtered.append(round.filtered);
    }
    std::sort(painted.begin(), painted.end());
    std::sort(filtered.begin(), filtered.end());
    const auto [rss, peak] = memoryMB();
    std::printf("median time to rows painted: %lld ms (goal < 1000 ms)\n", qlonglong(painted.at(painted.size() / 2)));
    std::printf("median time from a filter change to the rows repainted: %lld ms (goal < 50 ms)\n",
                qlonglong(filtered.at(filtered.size() / 2)));
    std::printf("VmRSS %.0f MB, peak VmHWM %.0f MB (goal < 300 MB)\n", rss, peak);

    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), seeded.websiteId)
                  .executeWithoutResult());
    return failed ? 1 : 0;
}
