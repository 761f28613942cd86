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
#include "SectionBench.h"

#include "models/DateFormatting.h"
#include "views/products/ProductListView.h"

#include <QTimeZone>

#include <algorithm>

namespace {

constexpr int productCount = 5000;
constexpr int tagCount = 500;
constexpr int linkCount = 20000;
constexpr int lockCount = 30;
constexpr int mediaCount = 300;
constexpr int chunk = 1000;

// The tags of the filter change, known once seeded.
QSet<qint64> filterTags;
QList<qint64> filterTimes;

qint64 seedWebsite()
{
    using namespace PostFixtures;
    const qint64 websiteId = SectionBench::insertWebsite({QStringLiteral("enable_products"), QStringLiteral("enable_stock"),
                                                          QStringLiteral("enable_tags"), QStringLiteral("enable_media")});
    const QList<qint64> mediaIds = SectionBench::insertMedia(websiteId, mediaCount);
    QJsonArray tags;
    for (int index = 0; index < tagCount; ++index)
        tags.append(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("Tag %1").arg(index, 3, 10, QLatin1Char('0'))},
                                {QStringLiteral("website_id"), websiteId}});
    const QList<qint64> tagIds = insert(QStringLiteral("tags"), tags);
    filterTags = {tagIds.at(3), tagIds.at(140), tagIds.at(377)};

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
                                 {QStringLiteral("tag_id"), tagIds.at((product * 7 + index % 4 * 131) % tagCount)}});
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
    return websiteId;
}

// From the new filters to the next paint of the rows.
void changeFilters(QWidget *listWidget)
{
    auto *list = qobject_cast<ProductListView *>(listWidget);
    if (!list) {
        filterTimes.append(-1);
        return;
    }
    QEventLoop repaint;
    QElapsedTimer timer;
    qint64 elapsed = -1;
    SectionBench::PaintWatch watch;
    watch.painted = [&] {
        if (elapsed < 0) {
            elapsed = timer.elapsed();
            repaint.quit();
        }
    };
    QWidget *viewport = list->column()->listView()->viewport();
    viewport->installEventFilter(&watch);
    QTimer::singleShot(5000, &repaint, &QEventLoop::quit);
    timer.start();
    list->setFilters({true, filterTags});
    repaint.exec();
    viewport->removeEventFilter(&watch);
    std::printf("  filter change (3 tags and in stock) repainted in %lld ms, %lld rows left\n", qlonglong(elapsed),
                qlonglong(list->column()->shownRows().size()));
    filterTimes.append(elapsed);
}

} // namespace

int main(int argc, char **argv)
{
    const int code = SectionBench::run(argc, argv, &seedWebsite,
                                       {{"products", SidebarItem::Products, productCount, 1000, &changeFilters}});
    if (filterTimes.isEmpty())
        return code;
    std::sort(filterTimes.begin(), filterTimes.end());
    std::printf("products: median time from a filter change to the rows repainted %lld ms (goal < 50 ms)\n",
                qlonglong(filterTimes.at(filterTimes.size() / 2)));
    return code != 0 || filterTimes.first() < 0 ? 1 : 0;
}
