// The product lists against the local backend: what they read and in which
// order, what their rows show, how the filter panel narrows them, how a
// refresh replaces one product, and the products screen beside them.
#include "components/widgets/EmptyStateView.h"
#include "services/UnsavedChangesManager.h"
#include "models/DateFormatting.h"
#include "models/DocumentLock.h"
#include "models/MediaURLs.h"
#include "platform/ImageCache.h"
#include "platform/ImageNetwork.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/StdoutCapture.h"
#include "views/home/HomeSections.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "views/products/ProductFilterPopover.h"
#include "views/products/ProductListView.h"
#include "views/products/ProductRowDetails.h"
#include "views/products/ProductsView.h"

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace PostFixtures;
using Content = ListColumnBase::Content;
using Filters = ProductListQueries::Filters;

namespace {

// These paths pick requests out of the backend's log. The failed-read test also passes the media,
// tags, link and lock paths to the fault injection, so they must match the request path exactly.
const QString productsPath = QStringLiteral("/rest/v1/products");
const QString mediaPath = QStringLiteral("/rest/v1/media");
const QString tagsPath = QStringLiteral("/rest/v1/tags");
const QString tagLinksPath = QStringLiteral("/rest/v1/product_tags");
const QString locksPath = QStringLiteral("/rest/v1/document_locks");

// Keeps the order of the input, so comparing two results also compares the order of the products.
QList<qint64> idsOf(const QList<Product> &products)
{
    QList<qint64> ids;
    for (const Product &product : products)
        ids.append(product.id);
    return ids;
}


// A product of `websiteId` whose keys match every other row of a bulk insert.
QJsonObject productRow(qint64 websiteId, const QString &title, const QString &createdAt)
{
    // The slug comes from the title: "Twin A" gives "twin-a" and "Batch 12" gives "batch-12". Two
    // rows with the same title would therefore share a slug.
    return {{QStringLiteral("slug"), title.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))},
            {QStringLiteral("title"), title},
            {QStringLiteral("created_at"), createdAt},
            {QStringLiteral("website_id"), websiteId}};
}

// Takes the general lock row and overwrites its document type, since inserting an existing key
// into a QJsonObject replaces the value. A larger ageSeconds stands for an older heartbeat.
QJsonObject productLock(qint64 websiteId, qint64 productId, qint64 userId, int ageSeconds)
{
    QJsonObject row = lockRow(websiteId, productId, userId, ageSeconds);
    row.insert(QStringLiteral("document_type"), QStringLiteral("product"));
    return row;
}

// Replaces every product lock (the seed holds a stale one) with `rows`.
void setProductLocks(const QJsonArray &rows)
{
    // The delete filters on the document type alone, so it clears the product locks of every
    // website, not just the one under test.
    auto service = serviceClient();
    awaitTask(service->from(QStringLiteral("document_locks"))
                  .remove()
                  .eq(QStringLiteral("document_type"), QStringLiteral("product"))
                  .executeWithoutResult());
    // An empty array only clears the locks; no insert is sent for it.
    if (!rows.isEmpty())
        insert(QStringLiteral("document_locks"), rows);
}

QJsonObject link(qint64 productId, qint64 tagId)
{
    return {{QStringLiteral("product_id"), productId}, {QStringLiteral("tag_id"), tagId}};
}

// Sets `values` on the rows whose `column` equals `value`. Pass a JSON null inside `values` to
// clear a column.
void update(const QString &table, const QJsonObject &values, const QString &column, const QJsonValue &value)
{
    auto service = serviceClient();
    // The filter goes onto this one query object before it is sent. JSON holds integers as
    // numbers, so isDouble() is true for an id such as 3, and toInteger() passes it on as a whole
    // number. Anything else is read as a string, so a boolean filter value would turn into empty
    // text.
    Query query = service->from(table).update(values);
    if (value.isDouble())
        query.eq(column, value.toInteger());
    else
        query.eq(column, value.toString());
    awaitTask(query.executeWithoutResult());
}

// The REST tables asked for, in order.
QStringList tablesAsked()
{
    QStringList order;
    // Only REST requests count; storage paths, for example, are passed over. The prefix is nine
    // characters long, so "/rest/v1/media" becomes "media". A table read twice appears twice,
    // which lets a test notice surplus reads.
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        if (path.startsWith(u"/rest/v1/"))
            order.append(path.mid(9));
    }
    return order;
}

} // namespace

// Each test gets a new client, guard and selection state from init(), then builds the list itself
// through openList(), so that it can change the database first. Most tests call loaded() next,
// because the rows and their details arrive asynchronously.
class ProductListViewTest : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<BackendClient> admin;
    std::unique_ptr<UnsavedChangesManager> guard;
    std::unique_ptr<SectionState<Product>> state;
    // Built on references to the state and the guard and on a pointer to the client, so it must go
    // before them.
    std::unique_ptr<ProductListView> list;

    // Needs the state and guard that init() creates. The returned pointer is borrowed: the fixture
    // keeps ownership, and cleanup() destroys the view.
    ProductListView *openList(BackendClient &client, qint64 websiteId, int height = 600)
    {
        // Fetched before the log is cleared, so that a request made here is not counted among the
        // list's own reads.
        const Website site = website(client, websiteId);
        // A read of the last test's list still on its way is logged once the
        // backend answers it: let it land before the log starts again.
        for (qsizetype logged = -1; logged != DevBackend::requestLog().size();) {
            // Starting from -1 forces at least one wait of 100 ms. The loop ends once a wait adds
            // no entry: with 7 entries it waits, finds 8, waits again, finds 8 and stops.
            logged = DevBackend::requestLog().size();
            QTest::qWait(100);
        }
        DevBackend::clearRequestLog();
        list = std::make_unique<ProductListView>(site, *state, *guard, &client);
        list->resize(320, height);
        list->show();
        return list.get();
    }

    // Waits for the whole load, the reads after the products included.
    bool loaded()
    {
        // The spy only records signals sent after it is made, so call this right after openList().
        // If the load had already finished, the wait would run its full ten seconds and return
        // false.
        QSignalSpy finished(list->column(), &ListColumnBase::loadFinished);
        return finished.wait(10000);
    }

    // Runs the event loop until the reload task is done, so the caller can check its results
    // without polling.
    void awaitReload() { QCoro::waitFor(list->column()->reload()); }

    // These are the rows left after search and filters, in display order, whereas column()->rows()
    // still holds every loaded product.
    QList<qint64> shownIds() const { return idsOf(list->column()->shownRows()); }

    // Searches all loaded rows, so it also finds a product that a filter hides. The row is built
    // afresh on each call, which is what lets QTRY checks see details that arrive later. An
    // unknown id gives a default row without media, lock or tags.
    ProductListRow rowOf(qint64 id) const
    {
        for (const Product &product : list->column()->rows()) {
            if (product.id == id)
                return list->details()->row(product, false);
        }
        return {};
    }

    // Goes through a real click, and that click toggles: call it only while the panel is closed,
    // or it closes the panel instead. Returns null when the website has neither tags nor stock,
    // because there is no filter button then.
    ProductFilterPopover *openPopover()
    {
        QToolButton *button = list->filterButton();
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return list->filterPopover();
    }

    // One tag can have two buttons in the panel, the one in the tag list and the chip of a chosen
    // tag; the object name tells them apart. Look a chip up again after each change, as it exists
    // only while its tag is chosen.
    FilterTagButton *tagButton(ProductFilterPopover *popover, const QString &objectName, qint64 tagId)
    {
        for (auto *button : popover->findChildren<FilterTagButton *>(objectName)) {
            if (button->tagId() == tagId)
                return button;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
    }

    void init()
    {
        BackendTest::init();
        // Both image caches are emptied so that a thumbnail loaded by an earlier test cannot
        // satisfy a later one. Otherwise the cache lookup in the thumbnail test could succeed
        // without this list having loaded anything.
        ImageCache::shared().clear();
        imageNetworkAccessManager()->cache()->clear();
        admin = signedInClient(QStringLiteral("admin@example.com"));
        guard = std::make_unique<UnsavedChangesManager>();
        state = std::make_unique<SectionState<Product>>();
    }

    void cleanup()
    {
        // The order matters: the view refers to the state, the guard and the client, so it is
        // destroyed while all three still exist.
        list.reset();
        state.reset();
        guard.reset();
        admin.reset();
        BackendTest::cleanup();
    }

    void readsFollowTheProductsInOrder()
    {
        // Created in the same second: the higher id counts as newer.
        insert(QStringLiteral("products"), {productRow(1, QStringLiteral("Twin A"), QStringLiteral("2025-03-12T08:10:00Z")),
                                            productRow(1, QStringLiteral("Twin B"), QStringLiteral("2025-03-12T08:10:00Z"))});
        openList(*admin, 1);
        // Has to come before loaded(), since the column has moved on to its rows by the time that
        // returns.
        QTRY_COMPARE(list->column()->content(), Content::Loading);
        QVERIFY(loaded());
        QCOMPARE(list->column()->content(), Content::Rows);

        // An exact comparison, so it fixes both the sequence and the number of reads: one request
        // for each table, with the products first because the later reads need their ids.
        QCOMPARE(tablesAsked(), (QStringList{"products", "media", "tags", "product_tags", "document_locks"}));
        QStringList titles;
        for (const Product &product : list->column()->rows())
            titles.append(product.title);
        // Both twins carry the same time, so only the id can order them. Twin B was inserted
        // second, has the higher id and comes first.
        QCOMPARE(titles, (QStringList{"Twin B", "Twin A", "Baking class (recording)", "Cinnamon buns (box of 4)",
                                      "Sourdough loaf"}));

        const QUrlQuery products = getsOf(productsPath).first();
        QCOMPARE(products.queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        QCOMPARE(products.queryItemValue(QStringLiteral("website_id")), QStringLiteral("eq.1"));
        QCOMPARE(products.queryItemValue(QStringLiteral("order")),
                 QStringLiteral("created_at.desc.nullslast,id.desc.nullslast"));
        const QUrlQuery tags = getsOf(tagsPath).first();
        QCOMPARE(tags.queryItemValue(QStringLiteral("website_id")), QStringLiteral("eq.1"));
        QCOMPARE(tags.queryItemValue(QStringLiteral("order")), QStringLiteral("tag_name.asc.nullslast"));
        // The expected list is built from the rows in display order, so the ids must be sent in
        // that order too.
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("product_id")),
                 idList(idsOf(list->column()->rows())));
        // The link rows are read with all their columns.
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));

        QStringList tagNames;
        for (const Tag &tag : list->details()->availableTags())
            tagNames.append(tag.tagName);
        QCOMPARE(tagNames, (QStringList{"Bread", "Pastry", "Seasonal"}));
    }

    void thumbnailsReadEachImageOnce_data()
    {
        QTest::addColumn<bool>("withImages");
        QTest::newRow("shared and separate images") << true;
        QTest::newRow("no product has an image") << false;
    }

    void thumbnailsReadEachImageOnce()
    {
        QFETCH(bool, withImages);
        if (withImages) {
            // A third product shows the sourdough's picture too.
            update(QStringLiteral("products"), {{QStringLiteral("main_image"), 1}}, QStringLiteral("id"), 3);
        } else {
            // A default QJsonValue is JSON null, which clears the image of every product on the
            // website.
            update(QStringLiteral("products"), {{QStringLiteral("main_image"), QJsonValue()}},
                   QStringLiteral("website_id"), 1);
        }
        openList(*admin, 1);
        QVERIFY(loaded());
        const QList<QUrlQuery> media = getsOf(mediaPath);
        if (!withImages) {
            // Without image ids the media read is skipped altogether, rather than sent with an
            // empty id list.
            QCOMPARE(media.size(), 0);
            QVERIFY(list->details()->productMedia().isEmpty());
            QVERIFY(!rowOf(1).thumbnailURL());
            return;
        }
        QCOMPARE(media.size(), 1);
        const QString asked = media.first().queryItemValue(QStringLiteral("id"));
        // The ids are gathered without a promised order, so both orders pass; a repeated id or a
        // third one would not.
        QVERIFY2(asked == u"in.(1,2)" || asked == u"in.(2,1)", qPrintable(asked));
        QCOMPARE(rowOf(3).media->id, 1);
        QCOMPARE(rowOf(2).media->id, 2);

        // The rows on screen load the rendered thumbnails, not the files.
        const QUrl first = *MediaURLs::thumbnailURL(list->details()->productMedia().value(1).filename);
        QCOMPARE(rowOf(1).thumbnailURL(), std::optional<QUrl>(first));
        // Thumbnails load in the background after the rows appear, so this polls. The cache key
        // holds the display variant as well as the address, so both must match what the rows use.
        QTRY_VERIFY(ImageCache::shared().find(first, ThumbnailImageSource::shown()));
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QString path = entry.toObject().value(QStringLiteral("path")).toString();
            QVERIFY2(!path.startsWith(u"/storage/v1/object/"), qPrintable(path));
        }
    }

    void tagCountsAndTagSets()
    {
        // Two identical links: counted twice, one tag for the filter.
        insert(QStringLiteral("product_tags"), {link(1, 1), link(1, 2), link(3, 3), link(3, 3)});
        openList(*admin, 1);
        QVERIFY(loaded());
        const ProductRowDetails *details = list->details();
        // The sourdough has one link to Bread beforehand. The two new links, Bread again and
        // Pastry, bring the count to 3, while the set holds only the tags 1 and 2. The buns keep
        // their two links.
        QCOMPARE(rowOf(1).tagCount, 3);
        QCOMPARE(rowOf(2).tagCount, 2);
        QCOMPARE(rowOf(3).tagCount, 2);
        QCOMPARE(details->productTagIds().value(1), (QSet<qint64>{1, 2}));
        QCOMPARE(details->productTagIds().value(3), (QSet<qint64>{3}));

        // Tag 3 alone: the product with two links to it, and the buns.
        list->setFilters({false, {3}});
        QCOMPARE(shownIds(), (QList<qint64>{3, 2}));
    }

    void withoutTagsOrStock_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::addColumn<bool>("stock");
        QTest::newRow("neither") << false << false;
        QTest::newRow("stock only") << false << true;
        QTest::newRow("tags only") << true << false;
    }

    void withoutTagsOrStock()
    {
        QFETCH(bool, tags);
        QFETCH(bool, stock);
        // The tags switch is turned off with null and the stock switch with false, so an unset
        // value must count as off too.
        update(QStringLiteral("websites"),
               {{QStringLiteral("enable_tags"), tags ? QJsonValue(true) : QJsonValue()},
                {QStringLiteral("enable_stock"), stock}},
               QStringLiteral("id"), 1);
        openList(*admin, 1);
        QVERIFY(loaded());
        // With tags on there is one read of the tags and one of the links, which makes 2. With
        // tags off neither is sent, but the locks are still read.
        QCOMPARE(getsOf(tagsPath).size() + getsOf(tagLinksPath).size(), tags ? 2 : 0);
        QCOMPARE(getsOf(locksPath).size(), 1);
        // The buns have tag links in the database in every case; with tags off their count must
        // stay at zero all the same.
        QCOMPARE(rowOf(2).tagCount > 0, tags);
        QCOMPARE(rowOf(1).enableStock, stock);
        QCOMPARE(list->filterButton() != nullptr, tags || stock);
        QVERIFY(list->column()->findChild<QToolButton *>(QStringLiteral("createButton")));
        // With both features off there is no filter button, so no panel to open.
        if (!tags && !stock)
            return;
        ProductFilterPopover *popover = openPopover();
        QVERIFY(popover);
        QCOMPARE(popover->findChild<QCheckBox *>(QStringLiteral("inStockOnlyToggle")) != nullptr, stock);
        QCOMPARE(popover->findChild<QLineEdit *>(QStringLiteral("tagSearchField")) != nullptr, tags);
        popover->close();
    }

    void liveLocksWithinThreeMinutes()
    {
        // Eli's heartbeat on product 1 is 170 s old, on product 2 190 s; on
        // product 3 the signed-in user's own lock shows as well.
        setProductLocks({productLock(1, 1, 2, 170), productLock(1, 2, 2, 190), productLock(1, 3, 1, 5)});
        openList(*admin, 1);
        QVERIFY(loaded());

        const QUrlQuery locks = getsOf(locksPath).first();
        QCOMPARE(locks.queryItemValue(QStringLiteral("website_id")), QStringLiteral("eq.1"));
        QCOMPARE(locks.queryItemValue(QStringLiteral("document_type")), QStringLiteral("eq.product"));
        QCOMPARE(locks.queryItemValue(QStringLiteral("document_id")), idList(idsOf(list->column()->rows())));
        const QRegularExpressionMatch cutoff =
            QRegularExpression(QStringLiteral(R"(^gte\.(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)$)"))
                .match(locks.queryItemValue(QStringLiteral("last_heartbeat")));
        QVERIFY(cutoff.hasMatch());
        // secsTo() counts from the cutoff to now. The cutoff lies 180 s before the moment of the
        // request, and the time the load takes adds to that, so up to 190 s is accepted.
        const qint64 age =
            QDateTime::fromString(cutoff.captured(1), Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc());
        QVERIFY2(age >= 180 && age <= 190, qPrintable(QString::number(age)));

        // The limit is 180 s: a heartbeat 170 s old still counts, one 190 s old does not. The 10 s
        // of room on the first also means that a very slow load could let it lapse.
        QVERIFY(rowOf(1).lock && rowOf(1).lock->lockedByUser);
        QCOMPARE(rowOf(1).lock->lockedByUser->firstName, std::optional<QString>(QStringLiteral("Eli")));
        QVERIFY(!rowOf(2).lock);
        QCOMPARE(rowOf(3).lock->lockedByUserId, 1);

        // Choosing a product reads the locks again half a second later (its
        // editor takes one), and nothing else.
        DevBackend::clearRequestLog();
        // Changed after the load and before the selection, so only a new read can move the lock
        // from product 1 to product 2.
        setProductLocks({productLock(1, 2, 1, 0)});
        // The list order is 3, 2, 1, so index 1 is product 2, the buns.
        state->setSelected(list->column()->rows().at(1));
        QTRY_COMPARE_WITH_TIMEOUT(getsOf(locksPath).size(), 1, 3000);
        QCOMPARE(getsOf(locksPath).first().queryItemValue(QStringLiteral("document_type")), QStringLiteral("eq.product"));
        QCOMPARE(getsOf(productsPath).size(), 0);
        // The request is logged before its answer has necessarily reached the list, so the row is
        // polled.
        QTRY_VERIFY(rowOf(2).lock);
        // The new read replaces the known locks instead of adding to them, so the lock on product
        // 1 is gone.
        QVERIFY(!rowOf(1).lock);
    }

    void failedFollowUpReadsKeepWhatWasThere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("media") << mediaPath << QStringLiteral("Failed to load media for products: ");
        QTest::newRow("tags") << tagsPath << QStringLiteral("Failed to load tags: ");
        QTest::newRow("tag links") << tagLinksPath << QStringLiteral("Failed to load tag counts for products: ");
        QTest::newRow("locks") << locksPath << QStringLiteral("Failed to load document locks: ");
    }

    void failedFollowUpReadsKeepWhatWasThere()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        // Gives the list a live lock to hold on to; the comparison of locks would otherwise have
        // nothing to compare.
        setProductLocks({productLock(1, 1, 2, 10)});
        openList(*admin, 1);
        QVERIFY(loaded());
        const ProductRowDetails *details = list->details();
        // Media and locks are compared by their product ids alone, not by the values stored under
        // them.
        const auto keys = [](const auto &map) { return QSet<qint64>(map.keyBegin(), map.keyEnd()); };
        const QSet<qint64> media = keys(details->productMedia());
        const QHash<qint64, QSet<qint64>> tagIds = details->productTagIds();
        const QSet<qint64> locks = keys(details->documentLocks());
        const int tagCount = int(details->availableTags().size());
        // Were any of these empty after the first load, the later comparisons would pass even if a
        // failed read had wiped the data.
        QVERIFY(!media.isEmpty() && !tagIds.isEmpty() && !locks.isEmpty() && tagCount > 0);

        // Injected only now, so the first load succeeds and the reload is the one that fails. What
        // the first load left behind is then the baseline.
        DevBackend::injectFault(QStringLiteral("GET"), path, 500);
        DevBackend::clearRequestLog();
        StdoutCapture capture;
        awaitReload();
        QCOMPARE(capture.lines(line).size(), 1);
        QCOMPARE(keys(details->productMedia()), media);
        QCOMPARE(details->productTagIds(), tagIds);
        QCOMPARE(keys(details->documentLocks()), locks);
        QCOMPARE(int(details->availableTags().size()), tagCount);
        // The reads after the failed one still ran, and the list shows no error.
        QCOMPARE(getsOf(locksPath).size(), 1);
        QCOMPARE(list->column()->content(), Content::Rows);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("title in capitals") << QStringLiteral("SOURDOUGH") << QList<qint64>{1};
        QTest::newRow("short description") << QStringLiteral("classic") << QList<qint64>{1};
        QTest::newRow("description") << QStringLiteral("two days") << QList<qint64>{1};
        // The bracket is taken as plain text: it matches "(recording)" and "(box of 4)", and the
        // results keep the list order.
        QTest::newRow("several titles") << QStringLiteral("(") << QList<qint64>{3, 2};
        QTest::newRow("price is not searched") << QStringLiteral("8.5") << QList<qint64>{};
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, shown);
        openList(*admin, 1);
        QVERIFY(loaded());
        // The search works on the loaded rows and takes effect at once, so the checks below need
        // no waiting.
        list->column()->setSearchText(search);
        QCOMPARE(shownIds(), shown);
        QCOMPARE(list->column()->content(), shown.isEmpty() ? Content::NoResults : Content::Rows);
    }

    void filterPanelNarrowsTheList()
    {
        // Sourdough: stock 20, tag Bread. Buns: no stock value, Pastry and
        // Seasonal. Baking class: no stock, no tags.
        openList(*admin, 1);
        QVERIFY(loaded());
        QToolButton *button = list->filterButton();
        QVERIFY(button);
        // Kept to compare with the icon once a filter is active, which must look different.
        const QImage outline = button->icon().pixmap(16, 16).toImage();
        ProductFilterPopover *popover = openPopover();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->width(), ProductFilterPopover::panelWidth);
        auto *clearAll = popover->findChild<QPushButton *>(QStringLiteral("clearAllButton"));
        // isHidden() reports the widget's own hidden flag, so the answer does not depend on
        // whether the panel around it is on screen.
        QVERIFY(clearAll->isHidden());

        auto *inStock = popover->findChild<QCheckBox *>(QStringLiteral("inStockOnlyToggle"));
        QCOMPARE(inStock->text(), QStringLiteral("In stock only"));
        inStock->click();
        QCOMPARE(list->filters().inStockOnly, true);
        QCOMPARE(shownIds(), (QList<qint64>{1}));
        QVERIFY(!clearAll->isHidden());
        QVERIFY(button->icon().pixmap(16, 16).toImage() != outline);

        // Choosing Pastry as well leaves nothing: no product is both.
        FilterTagButton *pastry = tagButton(popover, QStringLiteral("tagFilterButton"), 2);
        QVERIFY(pastry && !pastry->isChosen());
        pastry->click();
        QVERIFY(pastry->isChosen());
        QVERIFY(tagButton(popover, QStringLiteral("selectedTagChip"), 2));
        // The filters combine with "and": the sourdough has stock but only the Bread tag, and the
        // buns have Pastry but no stock value, so no row passes both.
        QCOMPARE(shownIds(), QList<qint64>());
        QCOMPARE(list->column()->content(), Content::FilteredOut);
        auto *filteredOut = list->findChild<EmptyStateView *>(QStringLiteral("filteredOutState"));
        QCOMPARE(filteredOut->title(), QStringLiteral("No Matching Products"));
        QCOMPARE(filteredOut->description(), QStringLiteral("No products match the current filters."));

        // A search that finds nothing wins over the filters' own empty state.
        list->column()->setSearchText(QStringLiteral("buns"));
        QCOMPARE(list->column()->content(), Content::NoResults);
        list->column()->setSearchText({});
        QCOMPARE(list->column()->content(), Content::FilteredOut);

        // The tag search narrows only the buttons; chips stay.
        popover->setTagSearchText(QStringLiteral("BRE"));
        // The match ignores case and accepts part of a name: "BRE" finds Bread. Pastry's button is
        // merely hidden, so the `pastry` pointer stays usable below.
        QVERIFY(!tagButton(popover, QStringLiteral("tagFilterButton"), 1)->isHidden());
        QVERIFY(pastry->isHidden());
        QVERIFY(!tagButton(popover, QStringLiteral("selectedTagChip"), 2)->isHidden());

        // Without the stock filter the buns come back; the chip removes Pastry.
        inStock->click();
        QCOMPARE(shownIds(), (QList<qint64>{2}));
        // Removing the chip has to reset the matching button too, since both show the same filter.
        tagButton(popover, QStringLiteral("selectedTagChip"), 2)->click();
        QVERIFY(!pastry->isChosen());
        QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
        QVERIFY(clearAll->isHidden());
        // The filter button closes the open panel.
        QTest::mouseClick(button, Qt::LeftButton);
        // Polled, because the panel may need a turn of the event loop to go away after the click.
        QTRY_VERIFY(!list->filterPopover());

        // A fresh panel shows the list's filters and an empty tag search.
        list->setFilters({true, {3}});
        popover = openPopover();
        QTRY_VERIFY(popover && popover->isVisible());
        QVERIFY(popover->findChild<QCheckBox *>(QStringLiteral("inStockOnlyToggle"))->isChecked());
        QVERIFY(tagButton(popover, QStringLiteral("tagFilterButton"), 3)->isChosen());
        // The "BRE" typed into the previous panel is not carried over, while the filters are,
        // because they belong to the list.
        QCOMPARE(popover->tagSearchText(), QString());
        // Only the buns have tag 3, and they have no stock value, so the stock filter removes the
        // last candidate.
        QCOMPARE(list->column()->content(), Content::FilteredOut);
        popover->setTagSearchText(QStringLiteral("pas"));
        popover->findChild<QPushButton *>(QStringLiteral("clearAllButton"))->click();
        QCOMPARE(list->filters(), Filters());
        // Clearing resets the stock switch and the chosen tags but leaves the typed tag search
        // alone.
        QCOMPARE(popover->tagSearchText(), QStringLiteral("pas"));
        QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
        popover->close();
    }

    void clearFiltersBringsEveryProductBack()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        // Stock only plus Pastry matches no product, which brings up the empty state that holds
        // the button clicked below.
        list->setFilters({true, {2}});
        QCOMPARE(list->column()->content(), Content::FilteredOut);
        auto *clear = list->findChild<QPushButton *>(QStringLiteral("clearFiltersButton"));
        QVERIFY(clear && clear->isVisible());
        QCOMPARE(clear->text(), QStringLiteral("Clear Filters"));
        list->column()->setSearchText(QString());
        clear->click();
        QCOMPARE(list->filters(), Filters());
        QCOMPARE(list->column()->content(), Content::Rows);
        QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
    }

    void refreshReplacesTheProductInPlace()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        // Selects the buns, so the test can also see whether a refresh updates the selected
        // product and not just the row.
        state->setSelected(list->column()->rows().at(1));
        const QList<qint64> before = idsOf(list->column()->rows());
        QCOMPARE(before.at(1), 2);

        // The buns get a stock, the sourdough's picture and the Bread tag.
        update(QStringLiteral("products"),
               {{QStringLiteral("title"), QStringLiteral("Cinnamon buns (box of 6)")},
                {QStringLiteral("stock"), 4},
                {QStringLiteral("main_image"), 3},
                {QStringLiteral("created_at"), QStringLiteral("2020-01-01T00:00:00Z")}},
               QStringLiteral("id"), 2);
        insert(QStringLiteral("product_tags"), {link(2, 1)});
        DevBackend::clearRequestLog();
        state->setRefreshId(2);
        // The id is reset once the product itself has been handled. The reads for its details can
        // still be running then, which is why the tag count below is polled.
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        // Same place (an older date does not move it), new values, and the
        // selection holds the fresh row.
        QCOMPARE(idsOf(list->column()->rows()), before);
        QCOMPARE(list->column()->rows().at(1).title, QStringLiteral("Cinnamon buns (box of 6)"));
        QCOMPARE(state->selected()->stock, std::optional<qint64>(4));
        QCOMPARE(getsOf(productsPath).size(), 1);
        QCOMPARE(getsOf(productsPath).first().queryItemValue(QStringLiteral("id")), QStringLiteral("eq.2"));
        // The two links the buns had plus the new one to Bread make 3.
        QTRY_COMPARE(rowOf(2).tagCount, 3);
        QCOMPARE(list->details()->productTagIds().value(2), (QSet<qint64>{1, 2, 3}));
        QCOMPARE(getsOf(tagLinksPath).size(), 1);
        // Only the refreshed product's links are read again, not those of the whole list.
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("product_id")), QStringLiteral("in.(2)"));
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        QCOMPARE(rowOf(2).media->id, 3);

        // The fresh row passes the stock filter now.
        list->setFilters({true, {}});
        // The buns now have a stock of 4 and the sourdough has 20; the baking class still has
        // none.
        QCOMPARE(shownIds(), (QList<qint64>{2, 1}));

        // An id that is not listed changes nothing and is cleared all the same.
        const QList<Product> rows = list->column()->rows();
        state->setRefreshId(4);
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        QCOMPARE(list->column()->rows(), rows);
    }

    void manyProductsAreReadInBatches()
    {
        // Two thousand products: their ids would make one address too long for
        // the server, so the in-list reads go in batches.
        QJsonArray rows;
        // All share one creation time, so their order in the list rests on the id alone.
        for (int index = 0; index < 2000; ++index)
            rows.append(productRow(1, QStringLiteral("Batch %1").arg(index), QStringLiteral("2024-06-01T00:00:00Z")));
        const QList<qint64> added = insert(QStringLiteral("products"), rows);
        insert(QStringLiteral("product_tags"), {link(added.first(), 2)});
        setProductLocks({productLock(1, added.first(), 2, 30)});
        openList(*admin, 1);
        QVERIFY(loaded());
        // The 2000 new products and the three that were there before.
        QCOMPARE(list->column()->rows().size(), 2003);

        // Every request fits an address of 8 KB; together they ask for every
        // listed product, in list order.
        const QList<qint64> all = idsOf(list->column()->rows());
        // Joins the ids of all requests in the order sent. Equality with the list rules out a
        // product that was left out, asked for twice or moved at the edge of a batch.
        QCOMPARE(idsAskedInBatches(tagLinksPath, QStringLiteral("product_id")), all);
        QCOMPARE(idsAskedInBatches(locksPath, QStringLiteral("document_id")), all);
        QCOMPARE(rowOf(added.first()).tagCount, 1);
        QVERIFY(rowOf(added.first()).lock);
        list->setFilters({false, {2}});
        // The buns and the added product both have to appear, so the tag sets must be complete
        // however the ids were split between requests.
        QCOMPARE(shownIds(), (QList<qint64>{2, added.first()}));
    }

    void productsScreenListsInShopOrder()
    {
        // Equal order: newest first; no order: after every other.
        insert(QStringLiteral("products"),
               {QJsonObject{{QStringLiteral("slug"), QStringLiteral("late")}, {QStringLiteral("title"), QStringLiteral("Late")},
                            {QStringLiteral("website_id"), 1}, {QStringLiteral("order"), 1},
                            {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")}}});
        // The screen is built without the environment's three objects, so it has to load and show
        // its list with null pointers there.
        const ViewEnvironment environment{nullptr, nullptr, nullptr, false};
        DevBackend::clearRequestLog();
        ProductsView screen(website(*admin, 1), environment, admin.get());
        screen.resize(1000, 600);
        screen.show();
        QSignalSpy finished(screen.column(), &ListColumnBase::loadFinished);
        QVERIFY(finished.wait(10000));
        // The shop's own order comes first here and the date only breaks ties, unlike the list
        // above, which sorts by date and id.
        QCOMPARE(getsOf(productsPath).first().queryItemValue(QStringLiteral("order")),
                 QStringLiteral("order.asc.nullslast,created_at.desc.nullslast"));
        QCOMPARE(getsOf(tagLinksPath).size(), 1);
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        QStringList titles;
        for (const Product &product : screen.column()->rows())
            titles.append(product.title);
        // Late and the sourdough share order 1, and Late is newer, so it leads. The baking class
        // has no order and goes last whatever its date.
        QCOMPARE(titles, (QStringList{"Late", "Sourdough loaf", "Cinnamon buns (box of 4)", "Baking class (recording)"}));
        QCOMPARE(screen.list()->details()->row(screen.column()->rows().at(3), false).badges(QPalette()).first().text,
                 QStringLiteral("Digital"));

        // Nothing is chosen at first.
        auto *empty = qobject_cast<EmptyStateView *>(screen.detail());
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No Product Selected"));
        QCOMPARE(empty->description(), QStringLiteral("Select a product from the list or create a new one"));
    }

    void homeWindowSectionShowsThisList()
    {
        const HomeSection &section = HomeSections::section(SidebarItem::Products);
        // Declared before the host, so it is destroyed after it. The list made below is given the
        // host as parent and refers to this state, which must outlive it.
        std::unique_ptr<SectionStateBase> sectionState = section.makeState();
        QWidget host;
        const SectionContext context{website(*admin, 1), sectionState.get(), ViewEnvironment{}};
        // The section returns a general widget; the cast succeeds only if that widget really is
        // the product list.
        auto *made = qobject_cast<ProductListView *>(section.makeList(context, &host));
        QVERIFY(made);
        QVERIFY(made->filterButton());
    }

    void pictures_data()
    {
        // Supplies the `dark` column that the test below fetches, so each picture is made once for
        // each palette.
        addPaletteRows();
    }

    // The list with the filter panel open, for reviewers.
    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        setProductLocks({productLock(1, 2, 2, 10)});
        update(QStringLiteral("products"), {{QStringLiteral("stock"), 0}}, QStringLiteral("id"), 3);
        openList(*admin, 1, 640);
        list->resize(360, 640);
        QVERIFY(loaded());
        // Grabbing earlier could catch rows whose thumbnails are still loading.
        QTRY_VERIFY(!list->details()->images()->source()->isLoading());
        state->setSelected(list->column()->rows().at(2));
        list->setFilters({false, {1, 2}});
        ProductFilterPopover *popover = openPopover();
        QTRY_VERIFY(popover && popover->isVisible());
        popover->setTagSearchText(QStringLiteral("s"));

        // Let the panel lay out what the search left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        // The list and the panel over it, on one picture of both.
        const QRect panel(popover->mapToGlobal(QPoint(0, 0)) - list->mapToGlobal(QPoint(0, 0)), popover->size());
        // The panel's position is relative to the list and may reach past its edges. For a list of
        // 360 by 640 and a panel 300 wide and 400 high at (200, 40), the union is 500 by 640, and
        // the margin of 8 on the right and bottom makes it 508 by 648.
        const QRect whole = QRect(QPoint(0, 0), list->size()).united(panel).adjusted(0, 0, 8, 8);
        QPixmap picture(whole.size());
        // A new pixmap has undefined contents, so the area that neither grab covers needs a colour
        // of its own.
        picture.fill(QApplication::palette().color(QPalette::Window));
        {
            // The braces end the painter before the picture is saved; a pixmap should not be used
            // elsewhere while a painter is still active on it.
            QPainter painter(&picture);
            // Both grabs are shifted by the union's corner, which may be negative. With a panel
            // starting 20 to the left of the list, the list is drawn at x = 20 and the panel at 0.
            // The panel comes second so that it covers the list.
            painter.drawPixmap(-whole.topLeft(), list->grab());
            painter.drawPixmap(panel.topLeft() - whole.topLeft(), popover->grab());
        }
        QDir().mkpath(QStringLiteral("artifacts"));
        // A separate name for each palette keeps the second run from overwriting the first
        // picture.
        const QString name = dark ? QStringLiteral("product-list-filters-dark.png")
                                  : QStringLiteral("product-list-filters-light.png");
        QVERIFY(picture.save(QDir(QStringLiteral("artifacts")).filePath(name)));
        popover->close();
    }
};

// The test class is declared in this source file with Q_OBJECT, so its generated moc code has to
// be included here, after the class.
LARKSPINDLE_TEST_MAIN(ProductListViewTest)
#include "tst_productlistview.moc"
