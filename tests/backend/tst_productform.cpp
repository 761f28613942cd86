// The product form against the local backend: its reads in order, the bodies
// it writes, the join tables brought in line (and what a failed link leaves,
// and links chosen before the tables were read), late image answers,
// a price typo that must not clear the stored price, a row gone meanwhile, a
// retried create, the edit lock, and the form itself: sections by flag and
// type, the page address, the gallery dragged and pruned, and pictures.
#include "components/widgets/DialogSheet.h"
#include "components/locks/DocumentLockBanner.h"
#include "services/DocumentLockManager.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/DateTyping.h"
#include "components/form/ImageField.h"
#include "components/form/SaveButton.h"
#include "components/form/SaveState.h"
#include "services/UnsavedChangesManager.h"
#include "components/form/SegmentedControl.h"
#include "models/DateFormatting.h"
#include "platform/ImageCache.h"
#include "platform/ImageNetwork.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "services/AuthManager.h"
#include "backend/BackendClient.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/LocalZone.h"
#include "support/TestSupport.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "support/StdoutCapture.h"
#include "support/TypedDateSave.h"
#include "support/TypedKeys.h"
#include "components/media/picker/MediaMultiPickerView.h"
#include "views/products/ProductFormView.h"
#include "views/products/ProductGalleryField.h"

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QUuid>
#include <QPushButton>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 sourdough = 1; // tags {1}, assets {1}, variants {1, 2}, shipping {1, 2}, gallery [1, 2, 3]
constexpr qint64 editorId = 2;  // Eli Brook

QStringList sortedKeys(const QJsonValue &body)
{
    QStringList keys = body.toObject().keys();
    keys.sort();
    return keys;
}

// Table and method of each logged request, oldest first, for the tables named.
QStringList logOf(const QStringList &tables)
{
    QStringList entries;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        const QString table = request.value("path").toString().section(QLatin1Char('/'), -1);
        if (tables.contains(table))
            entries.append(request.value("method").toString() + QLatin1Char(' ') + table);
    }
    return entries;
}

QSet<qint64> idsOf(const QJsonArray &rows, const QString &column)
{
    QSet<qint64> ids;
    for (const QJsonValue &row : rows)
        ids.insert(row.toObject().value(column).toInteger());
    return ids;
}

} // namespace

class ProductFormTest : public SignedInTest
{
    Q_OBJECT

    int saves = 0;

    FormCallbacks callbacks()
    {
        FormCallbacks callbacks;
        callbacks.onSave = [this] { ++saves; };
        callbacks.onCancel = [] {};
        callbacks.onDelete = [] {};
        return callbacks;
    }

    std::unique_ptr<ProductFormController> openController(std::optional<qint64> id, const Website &website)
    {
        std::optional<Product> product;
        if (id)
            product = stub<Product>(*id);
        auto form = std::make_unique<ProductFormController>(website, product, callbacks(), fixture->environment());
        form->appear();
        if (!awaitLoad(*form))
            qWarning("The product form did not finish loading");
        return form;
    }
    std::unique_ptr<ProductFormController> openController(std::optional<qint64> id)
    {
        return openController(id, fixture->website(bakery));
    }

    std::unique_ptr<ProductFormView> openView(std::optional<qint64> id, const Website &website)
    {
        std::optional<Product> product;
        if (id)
            product = decodeRecord<Product>(fixture->rows("products", "id", *id).first());
        auto view = std::make_unique<ProductFormView>(website, product, callbacks(), fixture->environment());
        view->resize(900, 1400);
        QSignalSpy loaded(view->controller(), &FormController::loadFinished);
        view->show();
        if (!loaded.wait(10000))
            qWarning("The product form did not finish loading");
        return view;
    }

    // The seeded lock of the sourdough is Eli's; it becomes live.
    void makeEditorsLockLive()
    {
        const QString now = DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc());
        awaitTask(fixture->service()
                      .from("document_locks")
                      .update(QJsonObject{{"locked_at", now}, {"last_heartbeat", now}})
                      .eq("document_type", QStringLiteral("product"))
                      .eq("document_id", sourdough)
                      .eq("locked_by_user_id", editorId)
                      .executeWithoutResult());
    }

    static void edit(ProductFormController &form, const std::function<void(ProductFormValues &)> &change)
    {
        form.update([&change](ProductFormState &state) { change(state.editableValues()); });
    }

    // The sourdough's form, shown while another editor holds its lock or
    // while the first read of the locks fails (the next heartbeat takes it).
    std::unique_ptr<ProductFormView> showBlockedGallery(bool heldByAnother)
    {
        using namespace std::chrono_literals;
        if (heldByAnother) {
            makeEditorsLockLive();
        } else {
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503, 1);
        }
        const Product product = decodeRecord<Product>(fixture->rows("products", "id", sourdough).first());
        auto view = std::make_unique<ProductFormView>(fixture->website(bakery), product, callbacks(),
                                                      fixture->environment());
        view->controller()->lockManager()->setHeartbeatInterval(1500ms);
        view->resize(900, 1400);
        view->show();
        return view;
    }

    // `field` shown with one image whose file was never uploaded; its answer
    // (a 404) waits until the test lets it go.
    static void showAMissingThumbnail(ProductGalleryField &field)
    {
        Media missing;
        missing.id = 900;
        missing.filename = QStringLiteral("1/never-uploaded-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        missing.caption = QStringLiteral("Not there");
        ImageCache::shared().clear();
        imageNetworkAccessManager()->cache()->clear();
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/storage/v1/render/image/public/media/1/*"));
        field.resize(600, 200);
        field.setItems({{missing.id, missing}});
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
    }

private slots:
    void init()
    {
        SignedInTest::init();
        saves = 0;
    }

    // The row first; then the six option reads together; then the four join tables one by one.
    void loadReadsInOrderAndFillsTheForm()
    {
        DevBackend::clearRequestLog();
        auto form = openController(sourdough);
        const ProductFormValues &values = form->state().values();
        QCOMPARE(values.title, QStringLiteral("Sourdough loaf"));
        QCOMPARE(values.priceAmountText, QStringLiteral("8.5"));
        QCOMPARE(values.stockText, QStringLiteral("20"));
        QCOMPARE(values.galleryImageIds, (QList<qint64>{1, 2, 3}));
        QCOMPARE(values.tagIds, (QSet<qint64>{1}));
        QCOMPARE(values.variantIds, (QSet<qint64>{1, 2}));
        QCOMPARE(values.shippingOptionIds, (QSet<qint64>{1, 2}));
        QCOMPARE(values.assetIds, (QSet<qint64>{1}));
        QVERIFY(form->state().mainImage());
        QVERIFY(form->state().pageCardImage());
        QCOMPARE(form->state().availableGalleryMedia().size(), 4); // the bakery's four images, newest first
        QCOMPARE(form->state().availableGalleryMedia().first().id, qint64(7));
        QVERIFY(!form->hasChanges());

        const QStringList log = logOf({"products", "tags", "assets", "product_variants", "shipping_options", "media",
                                       "product_tags", "products_assets", "products_product_variants",
                                       "products_shipping_options"});
        QCOMPARE(log.first(), QStringLiteral("GET products"));
        QCOMPARE(log.mid(log.size() - 4), (QStringList{"GET product_tags", "GET products_assets",
                                                       "GET products_product_variants",
                                                       "GET products_shipping_options"}));
        QStringList options = log.mid(1, log.size() - 5);
        options.sort();
        QCOMPARE(options, (QStringList{"GET assets", "GET media", "GET media", "GET media", "GET product_variants",
                                       "GET shipping_options", "GET tags"}));
        form->disappear();
    }

    void updateBodyOnTheWire()
    {
        auto form = openController(2); // cinnamon buns: a store price of "11.99", no gallery
        edit(*form, [](ProductFormValues &values) { values.title = QStringLiteral("Cinnamon buns (box of 6)"); });
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        const QList<QJsonObject> updates = fixture->requests("PATCH", "/products");
        QCOMPARE(updates.size(), 1);
        QVERIFY(updates.first().value("query").toString().contains(QLatin1String("id=eq.2")));
        const QJsonObject body = fixture->body(updates.first()).toObject();
        // Every column of the form, the website and the id not among them.
        QCOMPARE(body.keys(),
                 (QStringList{"activecampaign_tags", "created_at", "description", "draft", "end_date",
                               "external_store_link", "external_store_name", "external_store_price_amount",
                               "external_store_price_currency", "image_gallery", "main_image", "meta_description",
                               "meta_title", "must_select_variant", "order", "page_card_image", "price_amount",
                               "price_currency", "product_type", "short_description", "slug", "start_date", "stock",
                               "title"}));
        QCOMPARE(body.value("external_store_price_amount"), QJsonValue(QStringLiteral("11.99")));
        QCOMPARE(body.value("price_amount"), QJsonValue(12.0));
        QVERIFY(body.value("image_gallery").isNull());
        QVERIFY(body.value("description").isNull());
        QCOMPARE(body.value("created_at").toString(), QStringLiteral("2025-03-12T08:05:00Z"));
        // No link changed: no join table is written.
        QVERIFY(logOf({"product_tags", "products_assets", "products_product_variants", "products_shipping_options"})
                    .isEmpty());
        QCOMPARE(saves, 1);
        QVERIFY(!form->hasChanges());
        form->disappear();
    }

    void createSendsTheMinimalInsertThenItsLinks()
    {
        DevBackend::clearRequestLog();
        auto form = openController(std::nullopt);
        // A new product reads what it offers, and no product row, no link and no chosen image.
        QVERIFY(fixture->requests("GET", "/products").isEmpty());
        QVERIFY(logOf({"product_tags", "products_assets", "products_product_variants", "products_shipping_options"})
                    .isEmpty());
        QCOMPARE(fixture->requests("GET", "/media").size(), 1);
        QCOMPARE(form->state().values().productType, QStringLiteral("digital")); // the bakery offers assets
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Rye bread")); });
        edit(*form, [](ProductFormValues &values) { values.tagIds = {1, 2, 3}; });
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        const QList<QJsonObject> inserts = fixture->requests("POST", "/products");
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(sortedKeys(fixture->body(inserts.first())),
                 (QStringList{"created_at", "draft", "must_select_variant", "product_type", "slug", "title",
                              "website_id"}));
        QCOMPARE(logOf({"product_tags"}), (QStringList{"POST product_tags", "POST product_tags", "POST product_tags"}));
        QCOMPARE(saves, 1);

        // Still a create form: saving again inserts another product, with its links too.
        QVERIFY(form->state().isCreating());
        QVERIFY(form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(saves, 2);
        QCOMPARE(fixture->requests("POST", "/products").size(), 1);
        QVERIFY(fixture->requests("PATCH", "/products").isEmpty());
        QList<qint64> ryeBreads;
        for (const QJsonValue &row : fixture->rows("products", "website_id", bakery))
            if (row.toObject().value("slug").toString() == QLatin1String("rye-bread"))
                ryeBreads.append(row.toObject().value("id").toInteger());
        QCOMPARE(ryeBreads.size(), 2);
        for (const qint64 id : ryeBreads)
            QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", id), "tag_id"), (QSet<qint64>{1, 2, 3}));
        form->disappear();
    }

    // A new product saved again with the same values (the create form keeps
    // them) whose insert loses its answer: the lookup for it is not fooled by
    // the product the form created before, so the new one is stored once and
    // gets its links, and the earlier one is left alone.
    void sameValuesCreatedAgainWithALostAnswerStoreASecondProduct()
    {
        using namespace std::chrono_literals;
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        const auto ryeBreads = [this] {
            QList<qint64> ids;
            for (const QJsonValue &row : fixture->rows("products", "website_id", bakery))
                if (row.toObject().value("slug").toString() == QLatin1String("rye-bread"))
                    ids.append(row.toObject().value("id").toInteger());
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        auto form = openController(std::nullopt);
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Rye bread")); });
        edit(*form, [](ProductFormValues &values) { values.tagIds = {1, 2}; });
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(ryeBreads().size(), 1);
        const qint64 first = ryeBreads().first();
        // The first one is edited elsewhere meanwhile: it must stay as they left it.
        awaitTask(fixture->service().from("product_tags").remove().eq("product_id", first).eq("tag_id", 2)
                      .executeWithoutResult());

        client.setRequestTimeout(700ms);
        // The gateway holds the second insert, then carries it out.
        DevBackend::injectFault("POST", "/rest/v1/products", 0, 1, 2500);
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QCOMPARE(saves, 1);
        QTRY_COMPARE_WITH_TIMEOUT(ryeBreads().size(), 2, 10000);
        client.setRequestTimeout(timeout);
        // Found, and held: read once its lock is in hand before anything is written to it.
        awaitTask(form->save());
        QCOMPARE(saves, 1);
        QCOMPARE(form->heldRowId(), std::optional<qint64>(ryeBreads().last()));
        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(saves, 2);
        const QList<qint64> stored = ryeBreads();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", stored.first()), "tag_id"), (QSet<qint64>{1}));
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", stored.last()), "tag_id"), (QSet<qint64>{1, 2}));
        form->disappear();
    }

    // A product whose insert lost its answer is found by the next Create,
    // held, and read once its lock is in hand, compared with every value the
    // insert left in it: a price corrected elsewhere (a fraction, which the
    // lookup does not filter on) or a field the insert left empty and a
    // colleague filled in is a change, and the form asks before anything is
    // written; as sent, the next Create writes the form's values to it.
    void foundProductIsComparedWithWhatItsInsertLeftInIt_data()
    {
        QTest::addColumn<QJsonObject>("theirs");
        QTest::newRow("as sent") << QJsonObject{};
        QTest::newRow("price corrected from 8.75 to 9.25") << QJsonObject{{"price_amount", 9.25}};
        QTest::newRow("description filled in") << QJsonObject{{"description", "Baked on Fridays."}};
    }

    void foundProductIsComparedWithWhatItsInsertLeftInIt()
    {
        using namespace std::chrono_literals;
        QFETCH(QJsonObject, theirs);
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        const auto seededRyes = [this] {
            QJsonArray found;
            for (const QJsonValue &row : fixture->rows("products", "website_id", bakery))
                if (row.toObject().value("slug").toString() == QLatin1String("seeded-rye"))
                    found.append(row);
            return found;
        };
        auto form = openController(std::nullopt);
        QSignalSpy asked(form.get(), &FormController::storedRowChanged);
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Seeded rye")); });
        edit(*form, [](ProductFormValues &values) {
            values.priceCurrency = QStringLiteral("EUR");
            values.priceAmountText = QStringLiteral("8.75");
        });
        client.setRequestTimeout(700ms);
        // The gateway holds the insert past the client's wait, then carries it out.
        DevBackend::injectFault("POST", "/rest/v1/products", 0, 1, 1500);
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        client.setRequestTimeout(timeout);
        QTRY_COMPARE_WITH_TIMEOUT(seededRyes().size(), 1, 10000);
        const qint64 landed = seededRyes().first()["id"].toInteger();
        QCOMPARE(seededRyes().first()["price_amount"].toDouble(), 8.75);
        if (!theirs.isEmpty())
            awaitTask(fixture->service().from("products").update(theirs).eq("id", landed).executeWithoutResult());

        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QCOMPARE(form->heldRowId(), std::optional<qint64>(landed));
        QVERIFY(fixture->requests("PATCH", "/products").isEmpty());
        if (theirs.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);
            QCOMPARE(form->storedRowCheck(), StoredRowCheck::State::None);
            awaitTask(form->save());
            QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
            QCOMPARE(saves, 1);
            QCOMPARE(fixture->requests("PATCH", "/products").size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
            QCOMPARE(form->storedRowCheck(), StoredRowCheck::State::Changed);
            // Create asks again and writes nothing over theirs.
            awaitTask(form->save());
            QCOMPARE(asked.size(), 2);
            QVERIFY(fixture->requests("PATCH", "/products").isEmpty());
            QCOMPARE(saves, 0);
            const QJsonObject stored = seededRyes().first().toObject();
            for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it)
                QCOMPARE(stored.value(it.key()), it.value());
        }
        QCOMPARE(asked.size(), theirs.isEmpty() ? 0 : 2);
        QCOMPARE(seededRyes().size(), 1);
        form->disappear();
    }

    // Per table the removals come first; the tables follow one fixed order; a
    // tag swap is one delete filtered by product and tag, then one insert.
    void joinTablesFollowTheSelection()
    {
        auto form = openController(sourdough);
        edit(*form, [](ProductFormValues &values) {
            values.tagIds = {2};
            values.assetIds = {2};
            values.variantIds = {2};
            values.shippingOptionIds = {1, 2};
            values.productType = QStringLiteral("digital"); // hides Shipping; its links are still written
        });
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(logOf({"product_tags", "products_assets", "products_product_variants", "products_shipping_options"}),
                 (QStringList{"DELETE product_tags", "POST product_tags", "DELETE products_assets",
                              "POST products_assets", "DELETE products_product_variants"}));
        const QString removal = fixture->requests("DELETE", "/product_tags").first().value("query").toString();
        QVERIFY2(removal.contains(QLatin1String("product_id=eq.1")) && removal.contains(QLatin1String("tag_id=eq.1")),
                 qPrintable(removal));
        QCOMPARE(fixture->body(fixture->requests("POST", "/product_tags").first()).toObject(),
                 (QJsonObject{{"product_id", 1}, {"tag_id", 2}}));
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", sourdough), "tag_id"), (QSet<qint64>{2}));
        QCOMPARE(idsOf(fixture->rows("products_assets", "product_id", sourdough), "asset_id"), (QSet<qint64>{2}));
        QVERIFY(!form->hasChanges());
        form->disappear();
    }

    // Chips added while the join tables are still being read join the links
    // the product has: the save adds them and deletes nothing.
    void linksAddedBeforeTheyAreReadAreAddedToThem()
    {
        DevBackend::injectFault("GET", "/rest/v1/product_tags", 0, 1, 1500);
        auto form = std::make_unique<ProductFormController>(fixture->website(bakery), stub<Product>(sourdough),
                                                            callbacks(), fixture->environment());
        QSignalSpy loaded(form.get(), &FormController::loadFinished);
        form->appear();
        QTRY_VERIFY_WITH_TIMEOUT(!form->state().availableTags.isEmpty() && !form->state().availableAssets.isEmpty(),
                                 5000);
        QVERIFY(loaded.isEmpty());
        edit(*form, [](ProductFormValues &values) {
            values.tagIds.insert(2);
            values.assetIds.insert(2);
        });
        QVERIFY(loaded.wait(10000));
        QCOMPARE(form->state().values().tagIds, (QSet<qint64>{1, 2}));
        QCOMPARE(form->state().values().assetIds, (QSet<qint64>{1, 2}));
        QCOMPARE(form->state().values().variantIds, (QSet<qint64>{1, 2}));
        QVERIFY(form->hasChanges());

        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(logOf({"product_tags", "products_assets", "products_product_variants", "products_shipping_options"}),
                 (QStringList{"POST product_tags", "POST products_assets"}));
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", sourdough), "tag_id"), (QSet<qint64>{1, 2}));
        QCOMPARE(idsOf(fixture->rows("products_assets", "product_id", sourdough), "asset_id"), (QSet<qint64>{1, 2}));
        form->disappear();
    }

    // The form left and came back while its first load's read of the
    // product's tags was slow; that read then fails, or answers with the links
    // as they are by then (another editor linked Seasonal (3) after the later
    // load read them). The later load read the tags: the first one's late
    // answer leaves them as that load read them, known, so Save still writes
    // them.
    void anOlderLoadsLinksNeverReplaceANewerLoads_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("the older read fails") << false;
        QTest::newRow("the older read succeeds late") << true;
    }

    void anOlderLoadsLinksNeverReplaceANewerLoads()
    {
        QFETCH(bool, succeeds);
        auto form = std::make_unique<ProductFormController>(fixture->website(bakery), stub<Product>(sourdough),
                                                            callbacks(), fixture->environment());
        QSignalSpy loaded(form.get(), &FormController::loadFinished);
        DevBackend::holdRequests("GET", "/rest/v1/product_tags", 1, succeeds ? 0 : 500);
        form->appear();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        form->disappear();
        form->appear();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        QVERIFY(form->state().linksKnown(&ProductFormValues::tagIds));
        QCOMPARE(form->state().values().tagIds, (QSet<qint64>{1}));
        if (succeeds) {
            Query link = fixture->service().from(QStringLiteral("product_tags"));
            link.insert(QJsonObject{{"product_id", sourdough}, {"tag_id", 3}});
            awaitTask(link.executeWithoutResult());
        }

        const std::shared_ptr<const int> tagAnswers = countAnswers(form.get(), QStringLiteral("/product_tags"));
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(*tagAnswers, 1, 10000);
        QVERIFY(form->state().linksKnown(&ProductFormValues::tagIds));
        QCOMPARE(form->state().values().tagIds, (QSet<qint64>{1}));
        QCOMPARE(form->state().baseline().tagIds, (QSet<qint64>{1}));
        QVERIFY(!form->hasChanges());
        edit(*form, [](ProductFormValues &values) { values.tagIds.insert(2); });
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", sourdough), "tag_id"),
                 succeeds ? (QSet<qint64>{1, 2, 3}) : (QSet<qint64>{1, 2}));
        form->disappear();
    }

    // The image rows answer late: the main image was removed and the page
    // card image replaced meanwhile. The late answers change neither; the
    // previews show what the save sends. The gateway holds the image reads
    // until the images are changed: the main image's (the page card's read
    // waits for it), or the page card's, sent once the main image came.
    void lateImageAnswersDoNotBringBackTheOldImages_data()
    {
        QTest::addColumn<bool>("pageCardLate");
        QTest::newRow("main image answers late") << false;
        QTest::newRow("page card image answers late") << true;
    }

    void lateImageAnswersDoNotBringBackTheOldImages()
    {
        QFETCH(bool, pageCardLate);
        const auto release = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        // Read before the reads of media rows are held.
        const Media replacement = decodeRecord<Media>(fixture->rows("media", "id", 7).first());
        const Product product = decodeRecord<Product>(fixture->rows("products", "id", sourdough).first());
        QVERIFY(product.mainImage && product.pageCardImage && *product.pageCardImage != replacement.id);
        // The main image's and the gallery's reads, and after them the page card image's.
        DevBackend::holdRequests("GET", "/rest/v1/media", pageCardLate ? 3 : 2);
        auto view = std::make_unique<ProductFormView>(fixture->website(bakery), product, callbacks(),
                                                      fixture->environment());
        ProductFormController *form = view->controller();
        QSignalSpy loaded(form, &FormController::loadFinished);
        view->resize(900, 1400);
        view->show();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 2, 10000);
        if (pageCardLate) {
            DevBackend::releaseHeldRequests();
            QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
            QVERIFY(form->state().mainImage());
        }
        QVERIFY(form->hasLoadedRow() && form->state().values().mainImageId);
        QVERIFY(loaded.isEmpty());
        form->update([&replacement](ProductFormState &state) {
            state.applyPickedMainImage(std::nullopt);
            state.applyPickedPageCardImage(replacement);
        });
        // The held answers may come in while the release itself is being answered.
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QVERIFY(!form->state().mainImage());
        QVERIFY(form->state().pageCardImage());
        QCOMPARE(form->state().pageCardImage()->id, qint64(7));
        auto *mainField = view->findChild<ImageField *>(QStringLiteral("mainImageField"));
        auto *cardField = view->findChild<ImageField *>(QStringLiteral("pageCardImageField"));
        QVERIFY(mainField && cardField);
        QVERIFY(!mainField->media());
        QCOMPARE(cardField->media()->id, qint64(7));

        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        const QJsonObject body = fixture->body(fixture->requests("PATCH", "/products").first()).toObject();
        QVERIFY(body.value("main_image").isNull());
        QCOMPARE(body.value("page_card_image").toInteger(), qint64(7));
    }

    // A link that cannot be written is not a success: the error names the
    // table, the form still shows that change, and a retry sends only it.
    void failedLinkIsAnErrorAndRetriesAlone()
    {
        auto form = openController(sourdough);
        edit(*form, [](ProductFormValues &values) {
            values.tagIds = {2};
            values.assetIds = {1, 2};
            values.title = QStringLiteral("Sourdough loaf (large)");
        });
        DevBackend::injectFault("POST", "/rest/v1/product_tags", 500);
        QSignalSpy succeeded(form->saveState(), &SaveState::saveSucceededChanged);
        {
            StdoutCapture output;
            awaitTask(form->save());
            QCOMPARE(output.lines("Failed to add to product_tags: ").size(), 1);
        }
        QVERIFY(form->errorMessage());
        QVERIFY2(form->errorMessage()->contains(QLatin1String("product_tags")), qPrintable(*form->errorMessage()));
        QVERIFY(!form->errorMessage()->contains(QLatin1String("products_assets")));
        QVERIFY(succeeded.isEmpty());
        QCOMPARE(saves, 0);
        QVERIFY(!form->isBusy());
        // Stored: the row, the tag removal and the asset; the tag addition is still a change.
        QCOMPARE(fixture->rows("products", "id", sourdough).first().toObject().value("title").toString(),
                 QStringLiteral("Sourdough loaf (large)"));
        QVERIFY(form->hasChanges());
        QCOMPARE(form->state().baseline().tagIds, QSet<qint64>());
        QCOMPARE(form->state().baseline().assetIds, (QSet<qint64>{1, 2}));
        QCOMPARE(form->state().baseline().title, QStringLiteral("Sourdough loaf (large)"));

        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(logOf({"product_tags", "products_assets", "products_product_variants", "products_shipping_options"}),
                 QStringList{"POST product_tags"});
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", sourdough), "tag_id"), (QSet<qint64>{2}));
        QVERIFY(!form->hasChanges());
        QCOMPARE(saves, 1);
        form->disappear();
    }

    void untickedLinksGoneElsewhereCountAsRemoved_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("optionTable");   // the sourdough's option 1 there is deleted elsewhere
        QTest::addColumn<bool>("deleteRefused");    // instead, the delete removes nothing, as row security refuses
        QTest::newRow("tag deleted") << "product_tags" << "tags" << false;
        QTest::newRow("asset deleted") << "products_assets" << "assets" << false;
        QTest::newRow("variant deleted") << "products_product_variants" << "product_variants" << false;
        QTest::newRow("shipping option deleted") << "products_shipping_options" << "shipping_options" << false;
        QTest::newRow("tag link refused") << "product_tags" << "" << true;
    }

    // The sourdough's option 1 of a kind is unticked after it was deleted in
    // its own section (its links went with it): the save succeeds and the form
    // comes clean. A link still stored after a refused delete stays an error
    // and a change.
    void untickedLinksGoneElsewhereCountAsRemoved()
    {
        QFETCH(QString, table);
        QFETCH(QString, optionTable);
        QFETCH(bool, deleteRefused);
        ProductFormState::JoinTable join;
        for (const ProductFormState::JoinTable &candidate : ProductFormState::joinTables())
            if (candidate.table == table)
                join = candidate;
        auto form = openController(sourdough);
        QVERIFY((form->state().values().*join.ids).contains(1));
        const QSet<qint64> kept = (form->state().values().*join.ids) - QSet<qint64>{1};
        if (!optionTable.isEmpty())
            awaitTask(fixture->service().from(optionTable).remove().eq("id", 1).executeWithoutResult());
        if (deleteRefused)
            DevBackend::injectFault("DELETE", "/rest/v1/" + table, 200);
        edit(*form, [&join](ProductFormValues &values) { (values.*join.ids).remove(1); });

        awaitTask(form->save());
        const QSet<qint64> stored = idsOf(fixture->rows(table, "product_id", sourdough), join.foreignKeyColumn);
        if (deleteRefused) {
            QVERIFY(form->errorMessage());
            QVERIFY2(form->errorMessage()->contains(table), qPrintable(*form->errorMessage()));
            QCOMPARE(saves, 0);
            QVERIFY(stored.contains(1));
            QVERIFY(form->hasChanges());
            QVERIFY((form->state().baseline().*join.ids).contains(1));
            form->disappear();
            return;
        }
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(saves, 1);
        QVERIFY(!form->hasChanges());
        QCOMPARE(stored, kept);
        QCOMPARE(form->state().baseline().*join.ids, kept);
        form->disappear();
    }

    // One of the product's link tables could not be read: the field says so
    // and offers nothing, and a save leaves that table as it is, saying so
    // when the selection changed (a pick made before the read failed).
    void unreadLinksAreNeverWritten_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("unreadText");
        QTest::newRow("tags") << "product_tags" << "Tag" << "The tags could not be read";
        QTest::newRow("assets") << "products_assets" << "Asset" << "The assets could not be read";
        QTest::newRow("variants") << "products_product_variants" << "Variant" << "The variants could not be read";
        QTest::newRow("shipping options") << "products_shipping_options" << "ShippingOption"
                                          << "The shipping options could not be read";
    }

    void unreadLinksAreNeverWritten()
    {
        QFETCH(QString, table);
        QFETCH(QString, stem);
        QFETCH(QString, unreadText);
        const QJsonArray storedBefore = fixture->rows(table, "product_id", sourdough);
        QVERIFY(!storedBefore.isEmpty());
        DevBackend::injectFault("GET", "/rest/v1/" + table, 500);
        auto view = openView(sourdough, fixture->website(bakery));
        ProductFormController *form = view->controller();
        QCOMPARE(view->findChild<QLabel *>("no" + stem + "sLabel")->text(), unreadText);
        QVERIFY(!view->findChild<QToolButton *>("add" + stem + "Button")->isEnabled());

        ProductFormState::JoinTable join;
        for (const ProductFormState::JoinTable &candidate : ProductFormState::joinTables())
            if (candidate.table == table)
                join = candidate;
        // One of the links the product has, chosen as if before the read failed.
        const qint64 linked = storedBefore.first().toObject().value(join.foreignKeyColumn).toInteger();
        edit(*form, [&join, linked](ProductFormValues &values) {
            (values.*join.ids).insert(linked);
            values.title = QStringLiteral("Sourdough loaf (large)");
        });
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY2(form->errorMessage()->contains(table) && form->errorMessage()->contains("could not be read"),
                 qPrintable(*form->errorMessage()));
        QVERIFY(logOf({table}).isEmpty());
        QCOMPARE(fixture->rows(table, "product_id", sourdough), storedBefore);
        QCOMPARE(fixture->rows("products", "id", sourdough).first().toObject().value("title").toString(),
                 QStringLiteral("Sourdough loaf (large)"));
        QCOMPARE(saves, 0);
        // Only the pick is still unsaved.
        QVERIFY(form->hasChanges());
        QCOMPARE(form->state().baseline().title, QStringLiteral("Sourdough loaf (large)"));
    }

    // After the insert went through and a link failed, the retry updates the new product.
    void retryAfterPartialCreateUpdatesTheCreatedProduct()
    {
        auto form = openController(std::nullopt);
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Seeded rye")); });
        edit(*form, [](ProductFormValues &values) { values.tagIds = {1}; });
        DevBackend::injectFault("POST", "/rest/v1/product_tags", 500);
        awaitTask(form->save());
        // Said as stored, so nobody creates it a second time.
        QCOMPARE(form->errorMessage(),
                 std::optional<QString>(QStringLiteral("The product was saved, but its links were not: Some in "
                                                       "product_tags could not be changed. Create again to retry "
                                                       "them.")));
        // The form holds the new product: once it has the product's lock, it may save again.
        QVERIFY(form->heldRowId());
        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);
        QVERIFY(form->lockManager()->holdsLock());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QVERIFY(fixture->requests("POST", "/products").isEmpty());
        QCOMPARE(fixture->requests("PATCH", "/products").size(), 1);
        const QJsonArray rows = fixture->rows("products", "website_id", bakery);
        qint64 created = 0;
        int count = 0;
        for (const QJsonValue &row : rows) {
            if (row.toObject().value("slug").toString() == QLatin1String("seeded-rye")) {
                created = row.toObject().value("id").toInteger();
                ++count;
            }
        }
        QCOMPARE(count, 1);
        QCOMPARE(idsOf(fixture->rows("product_tags", "product_id", created), "tag_id"), (QSet<qint64>{1}));
        form->disappear();
    }

    // The held product's tags could not be read again: they count as unread,
    // as an edit form's would. Create reads them first; while they still
    // cannot be read they are not written from the stale selection.
    void heldProductsLinksThatCouldNotBeReadAgainAreReadAtCreate_data()
    {
        QTest::addColumn<bool>("readableAtCreate");
        QTest::newRow("readable again") << true;
        QTest::newRow("still unreadable") << false;
    }

    void heldProductsLinksThatCouldNotBeReadAgainAreReadAtCreate()
    {
        QFETCH(bool, readableAtCreate);
        auto form = openController(std::nullopt);
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Seeded rye")); });
        edit(*form, [](ProductFormValues &values) { values.tagIds = {1}; });
        DevBackend::injectFault("POST", "/rest/v1/product_tags", 500);
        awaitTask(form->save());
        QVERIFY(form->heldRowId());
        const qint64 created = *form->heldRowId();
        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);
        form->disappear();

        awaitTask(fixture->service().from("product_tags")
                      .insert(QJsonObject{{"product_id", created}, {"tag_id", 2}})
                      .executeWithoutResult());
        DevBackend::injectFault("GET", "/rest/v1/product_tags", 500);
        form->appear();
        QVERIFY(awaitLoad(*form));
        QVERIFY(form->state().linksUnread(&ProductFormValues::tagIds));
        QVERIFY(!form->state().linksKnown(&ProductFormValues::tagIds));

        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);
        if (!readableAtCreate)
            DevBackend::injectFault("GET", "/rest/v1/product_tags", 500);
        awaitTask(form->save());
        const QSet<qint64> stored = idsOf(fixture->rows("product_tags", "product_id", created), "tag_id");
        if (readableAtCreate) {
            QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
            QCOMPARE(stored, (QSet<qint64>{1, 2}));
            QVERIFY(!form->heldRowId());
        } else {
            QVERIFY(form->errorMessage());
            QCOMPARE(stored, (QSet<qint64>{2}));
            QCOMPARE(form->heldRowId(), std::optional<qint64>(created));
        }
        form->disappear();
    }

    // A product stored without its links is held; a price typo's message then
    // joins the error row without taking away that the product is stored.
    void heldProductStaysSaidStoredUnderAPriceTypo()
    {
        auto form = openController(std::nullopt);
        form->update([](ProductFormState &state) { state.setTitle(QStringLiteral("Rye bread")); });
        edit(*form, [](ProductFormValues &values) { values.tagIds = {1}; });
        DevBackend::injectFault("POST", "/rest/v1/product_tags", 500);
        awaitTask(form->save());
        QVERIFY(form->heldRowId());
        QVERIFY(form->errorMessage());
        const QString words = *form->errorMessage();
        QVERIFY2(words.startsWith(QStringLiteral("The product was saved, but its links were not:")), qPrintable(words));
        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 10000);

        edit(*form, [](ProductFormValues &values) { values.priceAmountText = QStringLiteral("8,75"); });
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(fixture->requests("PATCH", "/products").isEmpty());
        QCOMPARE(form->errorMessage(),
                 std::optional<QString>(QStringLiteral("The price is not a number. Enter it like 12.50, or leave it "
                                                       "empty.\n")
                                        + words));
        form->disappear();
    }

    // A price that does not convert blocks the save; the stored price stays.
    void priceTypoBlocksTheSave()
    {
        auto form = openController(sourdough);
        edit(*form, [](ProductFormValues &values) { values.priceAmountText = QStringLiteral("8,75"); });
        QVERIFY(form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY(fixture->requests("PATCH", "/products").isEmpty());
        QCOMPARE(form->state().values().priceAmountText, QStringLiteral("8,75"));
        QCOMPARE(fixture->rows("products", "id", sourdough).first().toObject().value("price_amount").toDouble(), 8.5);
        form->disappear();
    }

    void updateMatchingNoRowKeepsTheEdits()
    {
        auto form = openController(3); // the baking class, which no order names
        awaitTask(fixture->service().from("products").remove().eq("id", qint64(3)).executeWithoutResult());
        edit(*form, [](ProductFormValues &values) { values.title = QStringLiteral("Gone class"); });
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QCOMPARE(form->state().values().title, QStringLiteral("Gone class"));
        QVERIFY(form->hasChanges());
        QCOMPARE(saves, 0);
        form->disappear();
    }

    // The form holds the product's lock while it is shown and gives it back after.
    // A start date added with "Add Start Date", typed with real keys and
    // Save clicked at once, the keyboard still in the field: the row holds
    // the day typed, at the time of day the added date held; a day that
    // cannot be read writes nothing (the added date neither) and says so.
    void typedStartDateIsSavedAtOnce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("stored"); // invalid: refused
        QTest::addColumn<bool>("tabFirst"); // Tab leaves the field before Save
        QTest::newRow("en_US, a four-digit year over a two-digit one")
            << "en_US" << "3/1/2027" << QDate(2027, 3, 1) << false;
        QTest::newRow("en_GB, a two-digit year and no leading zero") << "en_GB" << "1/3/27" << QDate(2027, 3, 1) << false;
        QTest::newRow("en_GB, a three-digit year") << "en_GB" << "05/01/202" << QDate() << false;
        QTest::newRow("en_US, no such day") << "en_US" << "2/30/27" << QDate() << false;
        QTest::newRow("en_US, no such day, Tab, then Save") << "en_US" << "2/30/27" << QDate() << true;
    }

    void typedStartDateIsSavedAtOnce()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDate, stored);
        QFETCH(bool, tabFirst);
        constexpr qint64 bakingClass = 3; // digital, no start date
        const QJsonObject before = fixture->rows("products", "id", bakingClass).first().toObject();
        QVERIFY(before.value("start_date").isNull());
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        auto view = openView(bakingClass, fixture->website(bakery));
        QTest::mouseClick(view->findChild<QPushButton *>("addStartDateButton"), Qt::LeftButton);
        const std::optional<QDateTime> added = view->controller()->state().values().startDate;
        QVERIFY(added);
        QDateTime written;
        TypedDateSave::typeAndSave(*view, view->findChild<QDateEdit *>("startDatePicker"), keys, stored.isValid(),
                                   QStringLiteral("products"), QStringLiteral("Start Date"), tabFirst, &written);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject after = fixture->rows("products", "id", bakingClass).first().toObject();
        // Refused, nothing was written; Tab first, the date put right then was.
        if (!stored.isValid() && !tabFirst) {
            QCOMPARE(after, before);
            return;
        }
        if (!stored.isValid())
            stored = written.date();
        const QTime time = added->toLocalTime().time();
        QCOMPARE(DateFormatting::parseStoredDate(after.value("start_date").toString()),
                 std::optional<QDateTime>(QDateTime(stored, QTime(time.hour(), time.minute(), time.second())).toUTC()));
    }

    // A day typed over a product's start or end date is the day stored, in
    // every zone: at the time of day the date held, and where the clocks skip
    // that time on that day, at the time they show after the change.
    void aDayTypedIsTheDayStoredInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("stored");
        // Santiago is three hours behind UTC in December; its clocks skip from
        // 00:00 to 01:00 on 5 September 2027 (four hours behind before, three after).
        const QString santiago = QStringLiteral("2026-12-18T03:04:40Z"); // 00:04:40 there
        QTest::newRow("Santiago, the hour the clocks skip") << QByteArray("America/Santiago") << "start_date"
                                                            << santiago << "9/5/27" << "2027-09-05T04:04:40Z";
        QTest::newRow("Santiago, the end date") << QByteArray("America/Santiago") << "end_date" << santiago
                                                << "9/5/27" << "2027-09-05T04:04:40Z";
        QTest::newRow("Santiago, the day before") << QByteArray("America/Santiago") << "start_date" << santiago
                                                  << "9/4/27" << "2027-09-04T04:04:40Z";
        QTest::newRow("Santiago, the day after") << QByteArray("America/Santiago") << "start_date" << santiago
                                                 << "9/6/27" << "2027-09-06T03:04:40Z";
        // Los Angeles skips from 02:00 to 03:00 on 14 March 2027.
        const QString losAngeles = QStringLiteral("2026-12-18T10:30:00Z"); // 02:30 there
        QTest::newRow("Los Angeles, the hour the clocks skip") << QByteArray("America/Los_Angeles") << "start_date"
                                                               << losAngeles << "3/14/27" << "2027-03-14T10:30:00Z";
        QTest::newRow("Los Angeles, in summer time") << QByteArray("America/Los_Angeles") << "end_date" << losAngeles
                                                     << "3/15/27" << "2027-03-15T09:30:00Z";
    }

    void aDayTypedIsTheDayStoredInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, column);
        QFETCH(QString, held);
        QFETCH(QString, keys);
        QFETCH(QString, stored);
        const LocalZone local(zone);
        constexpr qint64 bakingClass = 3; // digital
        awaitTask(fixture->service()
                      .from("products")
                      .update(QJsonObject{{column, held}})
                      .eq("id", bakingClass)
                      .executeWithoutResult());
        auto view = openView(bakingClass, fixture->website(bakery));
        const bool start = column == QLatin1String("start_date");
        auto *picker = view->findChild<QDateEdit *>(start ? "startDatePicker" : "endDatePicker");
        QVERIFY(picker && picker->isVisible());
        TypedDateSave::typeAndSave(*view, picker, keys, true, QStringLiteral("products"),
                                   start ? QStringLiteral("Start Date") : QStringLiteral("End Date"));
        if (QTest::currentTestFailed())
            return;
        const QJsonObject after = fixture->rows("products", "id", bakingClass).first().toObject();
        const std::optional<QDateTime> got = DateFormatting::parseStoredDate(after.value(column).toString());
        QVERIFY2(got, qPrintable(after.value(column).toString()));
        // The day stored, in the zone, is the day typed; at the time of day the table names.
        QCOMPARE(got->toLocalTime().date(), QDate::fromString(keys, "M/d/yy").addYears(100));
        QCOMPARE(*got, *DateFormatting::parseStoredDate(stored));
    }

    // "Add End Date" pressed from the keyboard gives the new field the
    // keyboard with its whole text selected: a whole date typed over it is
    // the end date stored.
    void anEndDateAddedFromTheKeyboardTakesAWholeDate()
    {
        constexpr qint64 bakingClass = 3; // digital, no dates
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        auto view = openView(bakingClass, fixture->website(bakery));
        auto *add = view->findChild<QPushButton *>("addEndDateButton");
        auto *picker = view->findChild<QDateEdit *>("endDatePicker");
        QVERIFY(add && picker);
        QApplication::setActiveWindow(view->window());
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        add->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Space);
        QTRY_VERIFY(picker->hasFocus());
        typeKeys(QStringLiteral("28.03.2027"));
        QCOMPARE(picker->text(), QStringLiteral("28.03.2027"));
        QTest::keyClick(picker, Qt::Key_Tab);
        QVERIFY2(DateTyping::refusal(picker).isEmpty(), qPrintable(DateTyping::refusal(picker)));
        QCOMPARE(picker->date(), QDate(2027, 3, 28));
        QTRY_VERIFY(view->controller()->canSave());
        QTest::mouseClick(view->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view->controller()->hasChanges(), 10000);
        QVERIFY(!view->controller()->errorMessage());
        const QJsonObject after = fixture->rows("products", "id", bakingClass).first().toObject();
        const std::optional<QDateTime> stored = DateFormatting::parseStoredDate(after.value("end_date").toString());
        QVERIFY(stored);
        QCOMPARE(stored->toLocalTime().date(), QDate(2027, 3, 28));
    }

    void editFormTakesAndReleasesTheLock()
    {
        auto form = openController(sourdough);
        const auto productLocks = [this] {
            QList<qint64> holders;
            for (const QJsonValue &row : fixture->rows("document_locks", "document_id", sourdough))
                if (row.toObject().value("document_type").toString() == QLatin1String("product"))
                    holders.append(row.toObject().value("locked_by_user_id").toInteger());
            return holders;
        };
        QTRY_COMPARE_WITH_TIMEOUT(productLocks(), QList<qint64>{1}, 10000);
        form->disappear();
        QTRY_COMPARE_WITH_TIMEOUT(productLocks(), QList<qint64>{}, 10000);
        // A create form asks for no lock.
        DevBackend::clearRequestLog();
        auto creating = openController(std::nullopt);
        QVERIFY(fixture->requests("*", "/document_locks").isEmpty());
        creating->disappear();
    }

    void anotherEditorsLockDisablesTheForm_data()
    {
        addPaletteRows();
    }

    void anotherEditorsLockDisablesTheForm()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        makeEditorsLockLive();
        auto view = openView(sourdough, fixture->website(bakery));
        auto *banner = view->findChild<DocumentLockBanner *>();
        QTRY_VERIFY(banner && banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        QVERIFY(!view->findChild<FormHeaderBar *>()->saveButton()->isEnabled());
        // Neither "Close" nor the header's "View on website" (the list beside the form is the way out).
        QVERIFY(view->findChild<QPushButton *>("closeButton"));
        QVERIFY(!view->findChild<QPushButton *>("closeButton")->isEnabled());
        auto *website = view->findChild<QPushButton *>("viewOnWebsiteButton");
        QVERIFY(website && website->isVisible());
        QVERIFY(!website->isEnabled());
        // Read-only, but the text can still be selected and copied.
        QVERIFY(view->findChild<QLineEdit *>("titleField")->isEnabled());
        QVERIFY(view->findChild<QLineEdit *>("titleField")->isReadOnly());
        QVERIFY(!view->findChild<QPushButton *>("deleteButton")->isEnabled());
    }

    void picturesOfAProductUnderLock_data()
    {
        addPaletteRows();
    }

    // The form of a product another editor is editing, its banner on top.
    void picturesOfAProductUnderLock()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        makeEditorsLockLive();
        auto view = openView(sourdough, fixture->website(bakery));
        auto *banner = view->findChild<DocumentLockBanner *>();
        QTRY_VERIFY(banner && banner->isVisible());
        view->resize(900, 700);
        QVERIFY(savePicture(*view, dark ? QStringLiteral("product-under-lock-dark.png")
                                        : QStringLiteral("product-under-lock-light.png")));
    }

    // Which sections a website's flags and the product's type show.
    void sectionsByFlagAndType_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("shown");
        const QStringList always{"pricingSection", "mediaSection", "descriptionSection", "seoSection",
                                 "publishingSection", "shippingSection"};
        QTest::newRow("no flags") << QString() << always;
        QTest::newRow("assets") << "enable_product_assets"
                                << QStringList{"pricingSection", "mediaSection", "descriptionSection", "seoSection",
                                               "publishingSection", "assetsSection", "availabilitySection"};
        QTest::newRow("image card") << "enable_product_image_card" << always;
        QTest::newRow("galleries") << "enable_product_galleries" << always + QStringList{"gallerySection"};
        QTest::newRow("variants") << "enable_product_variants" << always + QStringList{"variantsSection"};
        QTest::newRow("tags") << "enable_tags" << always + QStringList{"tagsSection"};
        QTest::newRow("external store") << "enable_product_external_store"
                                        << always + QStringList{"externalStoreSection"};
        QTest::newRow("activecampaign") << "enable_product_activecampaign_tags"
                                        << always + QStringList{"marketingSection"};
        QTest::newRow("stock") << "enable_stock" << always + QStringList{"inventorySection"};
    }

    void sectionsByFlagAndType()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, shown);
        QJsonObject json{{"id", bakery}, {"title", "Harbour Bakery"}};
        if (!flag.isEmpty())
            json.insert(flag, true);
        auto view = openView(std::nullopt, decodeRecord<Website>(json));
        const QStringList all{"pricingSection", "mediaSection", "gallerySection", "descriptionSection",
                              "assetsSection", "variantsSection", "shippingSection", "tagsSection",
                              "externalStoreSection", "availabilitySection", "seoSection", "marketingSection",
                              "inventorySection", "publishingSection", "deleteSection"};
        for (const QString &name : all) {
            QWidget *section = view->findChild<QWidget *>(name);
            const bool visible = section && section->isVisible();
            QVERIFY2(visible == shown.contains(name), qPrintable(name));
        }
        QCOMPARE(view->findChild<QWidget *>("productTypePicker") != nullptr, flag == "enable_product_assets");
        QCOMPARE(view->findChild<QWidget *>("pageCardImageField") != nullptr, flag == "enable_product_image_card");
        QVERIFY(!view->findChild<QWidget *>("orderField"));
        if (auto *type = view->findChild<SegmentedControl *>("productTypePicker")) {
            // Physical swaps Availability for Shipping at once.
            QCOMPARE(type->value(), QStringLiteral("digital"));
            emit type->valueChosen(QStringLiteral("physical"));
            QVERIFY(view->findChild<QWidget *>("shippingSection")->isVisible());
            QVERIFY(!view->findChild<QWidget *>("availabilitySection")->isVisible());
        }
    }

    // Chosen records as chips in the lists' order, the rest in the add menus.
    void relatedSectionsShowChipsAndMenus()
    {
        auto view = openView(sourdough, fixture->website(bakery));
        const auto chips = [&view](const QString &name) {
            QStringList texts;
            for (QWidget *chip : view->findChildren<QWidget *>(name))
                if (chip->isVisibleTo(view.get()))
                    texts.append(chip->findChild<QLabel *>()->text());
            return texts;
        };
        const auto menu = [&view](const QString &button) {
            auto *add = view->findChild<QToolButton *>(button);
            emit add->menu()->aboutToShow();
            QStringList entries;
            for (QAction *action : add->menu()->actions())
                entries.append(action->text());
            return entries;
        };
        QTRY_COMPARE(chips("variantChip"), (QStringList{"Large", "Small"}));
        QCOMPARE(view->findChild<QLabel *>("variantChipDetail")->text(), QStringLiteral("($6.50)"));
        QCOMPARE(chips("assetChip"), QStringList{"Recipe card"});
        QCOMPARE(menu("addAssetButton"), QStringList{"Class video"});
        QVERIFY(view->findChild<QWidget *>("mustSelectVariantField")->isVisible());

        // Attaching the last asset removes the menu; removing both variants hides the variant rule.
        view->findChild<QToolButton *>("addAssetButton")->menu()->actions().first()->trigger();
        QCOMPARE(chips("assetChip"), (QStringList{"Class video", "Recipe card"}));
        QVERIFY(!view->findChild<QToolButton *>("addAssetButton")->isVisible());
        for (int removed = 0; removed < 2; ++removed)
            QTest::mouseClick(view->findChild<QToolButton *>("removeVariantButton"), Qt::LeftButton);
        QTRY_VERIFY(chips("variantChip").isEmpty());
        QVERIFY(!view->findChild<QWidget *>("mustSelectVariantField")->isVisible());
        QVERIFY(view->findChild<QLabel *>("noVariantsLabel")->isVisible());
        QCOMPARE(menu("addVariantButton"), (QStringList{"Large (uses product price)", "Small ($6.50)"}));
        QCOMPARE(view->controller()->state().values().mustSelectVariant, true); // hidden, kept
    }

    void pageAddressOnlyWhileEditing()
    {
        auto editing = openView(sourdough, fixture->website(bakery));
        QCOMPARE(editing->findChild<FormHeaderBar *>()->viewOnWebsiteURL(),
                 QUrl("https://harbour-bakery.example.com/products/sourdough"));
        QCOMPARE(editing->findChild<QLabel *>("navigationTitle")->text(), QStringLiteral("Edit Product"));
        editing.reset();
        auto creating = openView(std::nullopt, fixture->website(bakery));
        QVERIFY(creating->findChild<FormHeaderBar *>()->viewOnWebsiteURL().isEmpty());
        QVERIFY(!creating->findChild<QWidget *>("deleteSection"));
    }

    // A row dragged with the mouse: the drag begins once the pointer has moved by
    // the start-drag distance, the order changes as the pointer enters each row,
    // and the release only ends the drag. Steps: a row number, or -1 for a point
    // below every row; the last step is where the button is released.
    void galleryReordersWhileDragging_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<qint64>>("order");
        QTest::addColumn<bool>("stillDragging");
        QTest::newRow("down across two rows") << 0 << QList<int>{1, 2} << QList<qint64>{2, 3, 1} << false;
        QTest::newRow("up onto the first") << 2 << QList<int>{0} << QList<qint64>{3, 1, 2} << false;
        QTest::newRow("over its own row") << 1 << QList<int>{1} << QList<qint64>{1, 2, 3} << false;
        QTest::newRow("released outside every row") << 0 << QList<int>{1, -1} << QList<qint64>{2, 1, 3} << true;
    }

    void galleryReordersWhileDragging()
    {
        QFETCH(int, pressed);
        QFETCH(QList<int>, steps);
        QFETCH(QList<qint64>, order);
        QFETCH(bool, stillDragging);
        auto view = openView(sourdough, fixture->website(bakery));
        ProductGalleryList *list = view->gallery()->list();
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QWidget *viewport = list->viewport();
        const auto pointOf = [list](int row) {
            if (row < 0)
                return QPoint(list->viewport()->width() / 2, list->viewport()->height() + 40);
            // Off the centre, so that a drag over its own row still moves the pointer.
            return list->visualRect(list->model()->index(row, 0)).center() + QPoint(0, 10);
        };
        const auto ids = [&view] { return view->controller()->state().values().galleryImageIds; };
        const qint64 dragged = ids().at(pressed);

        QTest::mousePress(viewport, Qt::LeftButton, {}, pointOf(pressed) - QPoint(0, 10));
        // Less than the start-drag distance is still a press.
        QTest::mouseMove(viewport, pointOf(pressed) - QPoint(0, 10) + QPoint(1, 0));
        QVERIFY(!list->draggingItem());
        for (int step : steps)
            QTest::mouseMove(viewport, pointOf(step));
        QCOMPARE(list->draggingItem(), std::optional<qint64>(dragged));
        QCOMPARE(ids(), order);
        QCOMPARE(view->controller()->hasChanges(), order != (QList<qint64>{1, 2, 3}));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOf(steps.last()));
        QCOMPARE(ids(), order);
        // Released elsewhere the dragged row keeps its highlight until a drag ends on a row.
        QCOMPARE(list->draggingItem(), stillDragging ? std::optional<qint64>(dragged) : std::nullopt);
        if (stillDragging) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, pointOf(2));
            QTest::mouseMove(viewport, pointOf(2) + QPoint(0, QApplication::startDragDistance() + 1));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOf(2) + QPoint(0, QApplication::startDragDistance() + 1));
            QVERIFY(!list->draggingItem());
            QCOMPARE(ids(), order);
        }

        // A click without moving moves nothing; the remove mark removes every occurrence.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pointOf(1));
        QVERIFY(!list->draggingItem());
        QCOMPARE(ids(), order);
        view->controller()->update(
            [](ProductFormState &state) { state.editableValues().galleryImageIds = {2, 3, 2, 1}; });
        QTRY_COMPARE(list->model()->rowCount(), 4);
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          ProductGalleryList::removeButtonRect(list->visualRect(list->model()->index(0, 0))).center());
        QCOMPARE(ids(), (QList<qint64>{3, 1}));
    }

    // Text dragged from a field of the form (or from anywhere) over the gallery
    // finds no taker there: the window asks the widget under the pointer, or
    // its nearest parent that takes drops, and a drop taken as a move would
    // cut the text from where it came.
    void textDraggedOverTheGalleryIsNotTaken()
    {
        auto view = openView(sourdough, fixture->website(bakery));
        ProductGalleryList *list = view->gallery()->list();
        QTRY_COMPARE(list->model()->rowCount(), 3);
        auto *shortDescription = view->findChild<QPlainTextEdit *>(QStringLiteral("shortDescriptionField"));
        QTest::keyClicks(shortDescription, QStringLiteral(" Crusty outside"));
        const QString typed = shortDescription->toPlainText();
        shortDescription->selectAll();
        QMimeData text;
        text.setText(shortDescription->textCursor().selectedText());
        const QList<qint64> before = view->controller()->state().values().galleryImageIds;

        // The gallery in view, so that the pointer can be over its rows.
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(list, 0, 0);
        for (int row = 0; row < 3; ++row) {
            QWidget *window = view->window();
            const QPoint point = list->viewport()->mapTo(
                window, list->visualRect(list->model()->index(row, 0)).center());
            QWidget *target = window->childAt(point);
            QVERIFY(target == list->viewport() || list->viewport()->isAncestorOf(target));
            while (target && !target->isWindow() && !target->acceptDrops())
                target = target->parentWidget();
            if (!target || !target->acceptDrops())
                continue;
            const QPoint local = target->mapFrom(window, point);
            QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QVERIFY2(!enter.isAccepted(), qPrintable(target->objectName()));
            QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            QVERIFY2(!drop.isAccepted(), qPrintable(target->objectName()));
        }
        QCOMPARE(shortDescription->toPlainText(), typed);
        QCOMPARE(view->controller()->state().values().galleryImageIds, before);
    }

    // While another editor holds the product, or its lock could not be taken,
    // the gallery is as disabled as the other fields: no row moves or goes.
    void galleryTakesNoInputWhileTheLockBlocksTheForm_data()
    {
        QTest::addColumn<bool>("heldByAnother");
        QTest::newRow("another editor holds the lock") << true;
        QTest::newRow("the lock could not be taken") << false;
    }

    void galleryTakesNoInputWhileTheLockBlocksTheForm()
    {
        QFETCH(bool, heldByAnother);
        const auto shown = showBlockedGallery(heldByAnother);
        ProductFormView &view = *shown;
        ProductGalleryList *list = view.gallery()->list();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->isBlockedByLock(), 10000);
        QVERIFY(view.findChild<DocumentLockBanner *>()->isVisible());
        QVERIFY(!list->isEnabled());
        QVERIFY(!view.findChild<QPushButton *>("addGalleryImagesButton")->isEnabled());

        QWidget *viewport = list->viewport();
        const auto pointOf = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
        const auto ids = [&view] { return view.controller()->state().values().galleryImageIds; };
        const QList<qint64> stored{1, 2, 3};
        QCOMPARE(ids(), stored);
        QTest::mousePress(viewport, Qt::LeftButton, {}, pointOf(0));
        QTest::mouseMove(viewport, pointOf(1));
        QTest::mouseMove(viewport, pointOf(2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOf(2));
        QVERIFY(!list->draggingItem());
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          ProductGalleryList::removeButtonRect(list->visualRect(list->model()->index(0, 0))).center());
        QCOMPARE(ids(), stored);
        QVERIFY(!view.controller()->hasChanges());

        if (!heldByAnother) {
            // Once the lock is taken the gallery is the user's again.
            QTRY_VERIFY_WITH_TIMEOUT(!view.controller()->isBlockedByLock(), 10000);
            QVERIFY(list->isEnabled());
            QTest::mousePress(viewport, Qt::LeftButton, {}, pointOf(0));
            QTest::mouseMove(viewport, pointOf(1));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOf(1));
            QCOMPARE(ids(), (QList<qint64>{2, 1, 3}));
        }
    }

    void picturesOfABlockedGallery_data()
    {
        galleryTakesNoInputWhileTheLockBlocksTheForm_data();
    }

    // The gallery while the lock keeps it from the user.
    void picturesOfABlockedGallery()
    {
        QFETCH(bool, heldByAnother);
        const auto view = showBlockedGallery(heldByAnother);
        QTRY_COMPARE_WITH_TIMEOUT(view->gallery()->list()->model()->rowCount(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->isBlockedByLock(), 10000);
        QVERIFY(savePicture(*view->gallery(), heldByAnother ? QStringLiteral("gallery-locked-by-another.png")
                                                            : QStringLiteral("gallery-lock-not-taken.png")));
    }

    // A thumbnail on its way shows a turning spinner alone, a failed one the
    // "photo" symbol alone: neither stands on a grey tile.
    void galleryThumbnailWhileLoadingAndAfterFailing()
    {
        ProductGalleryField field;
        showAMissingThumbnail(field);
        if (QTest::currentTestFailed())
            return;
        ProductGalleryList *list = field.list();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        const QRect tile = ProductGalleryList::thumbnailRect(row);
        const auto tileImage = [list, tile] {
            return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(tile);
        };
        const QRgb ground = list->viewport()->grab().toImage().pixel(tile.left() - 4, tile.top() + 4);
        const auto painted = [ground](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixel(x, y) != ground;
            return count;
        };
        const auto cornersBare = [ground](const QImage &image) {
            return image.pixel(4, 4) == ground && image.pixel(image.width() - 5, image.height() - 5) == ground;
        };

        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QVERIFY(list->isLoadingThumbnails());
        const QImage loading = tileImage();
        QVERIFY(cornersBare(loading));
        QVERIFY2(painted(loading) > 40, qPrintable(QString::number(painted(loading))));   // the spinner's ring
        QVERIFY2(painted(loading) < tile.width() * tile.height() / 4, qPrintable(QString::number(painted(loading))));
        // It turns while the answer waits.
        QTRY_VERIFY_WITH_TIMEOUT(tileImage() != loading, 3000);

        // The file does not exist: the load fails and the symbol takes the spinner's place.
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoadingThumbnails(), 10000);
        const QImage failed = tileImage();
        QVERIFY(cornersBare(failed));
        // The "photo" symbol in the secondary text colour, in the middle of the tile, and still.
        QImage symbol(tile.size(), QImage::Format_RGB32);
        symbol.fill(ground);
        {
            QPainter painter(&symbol);
            Symbols::icon(QStringLiteral("photo"), Theme::secondaryText(list->palette()))
                .paint(&painter, symbol.rect().adjusted(26, 26, -26, -26));
        }
        QVERIFY(painted(symbol) > 40);
        QCOMPARE(failed, symbol);
        QTest::qWait(300);
        QCOMPARE(tileImage(), failed);
    }

    // A gallery thumbnail on its way, and after it failed.
    void picturesOfAGalleryThumbnail()
    {
        ProductGalleryField field;
        showAMissingThumbnail(field);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QVERIFY(savePicture(field, QStringLiteral("gallery-thumbnail-loading.png")));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!field.list()->isLoadingThumbnails(), 10000);
        QVERIFY(savePicture(field, QStringLiteral("gallery-thumbnail-failed.png")));
    }

    // However the gallery picker closes, the form reads the website's images again;
    // confirming an unchanged choice keeps the gallery's order.
    void galleryPickerClosingReloadsTheImages_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void galleryPickerClosingReloadsTheImages()
    {
        QFETCH(bool, confirm);
        auto view = openView(sourdough, fixture->website(bakery));
        view->controller()->update(
            [](ProductFormState &state) { state.editableValues().galleryImageIds = {3, 1, 3}; });
        QTest::mouseClick(view->findChild<QPushButton *>("addGalleryImagesButton"), Qt::LeftButton);
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = view->window()->findChild<DialogSheet *>()));
        auto *picker = sheet->findChild<MediaMultiPickerView *>();
        QTRY_VERIFY(!picker->state().filteredMedia().isEmpty());
        const qsizetype before = fixture->requests("GET", "/media").size();
        if (confirm)
            picker->confirm();
        else
            sheet->reject();
        QTRY_VERIFY(!view->window()->findChild<DialogSheet *>());
        QTRY_COMPARE(fixture->requests("GET", "/media").size(), before + 1);
        QCOMPARE(view->controller()->state().values().galleryImageIds, (QList<qint64>{3, 1, 3}));
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // A product with a gallery, for reviewers.
    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        {
            auto view = openView(sourdough, fixture->website(bakery));
            view->resize(1000, 4400); // tall enough for every section
            QTRY_COMPARE(view->gallery()->list()->model()->rowCount(), 3);
            QVERIFY(savePicture(*view, dark ? QStringLiteral("product-form-dark.png")
                                            : QStringLiteral("product-form-light.png")));
            // The gallery while its first image is dragged below the second, at a small and a large width.
            ProductGalleryList *list = view->gallery()->list();
            const QPoint from = list->visualRect(list->model()->index(0, 0)).center();
            const QPoint to = list->visualRect(list->model()->index(1, 0)).center();
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(list->viewport(), to);
            QCOMPARE(view->controller()->state().values().galleryImageIds, (QList<qint64>{2, 1, 3}));
            for (int width : {560, 1400}) {
                view->resize(width, 4400);
                QCoreApplication::processEvents();
                QVERIFY(savePicture(*view->gallery(), QStringLiteral("gallery-drag-%1-%2.png")
                                                          .arg(width)
                                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        }
    }
};

LARKSPINDLE_TEST_MAIN(ProductFormTest)
#include "tst_productform.moc"
