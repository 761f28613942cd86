// Time from choosing a product to its form's loads done, for a product with a
// 100-image gallery and 200 tags (of a website with 250 tags, 300 images and a
// few assets, variants and shipping options). The editor page is warm: one
// form is opened and closed before the rounds.
//
// Run against a local backend in test mode:
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_product_form /tmp/lb.env [ROUNDS]
//
// The website and its rows are inserted with the service key before the
// rounds and removed again after them.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "platform/MemoryReuse.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/products/ProductFormView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Both counts are limited by what seed() inserts. The gallery takes every third of 300 images, so
// 100 entries end at index 297 and a 101st would ask for index 300, past the end of the list. The
// linked tags are the first 200 of 250, so that count can't go above 250. openProduct() compares
// the loaded form with the same two constants.
constexpr int galleryCount = 100;
constexpr int productTagCount = 200;

// Calls row with 0 to count - 1 in order and gathers the results for one bulk insert. The calls
// are over when it returns, so a callback may capture the caller's locals by reference.
QJsonArray rowsOf(int count, const std::function<QJsonObject(int)> &row)
{
    QJsonArray rows;
    for (int index = 0; index < count; ++index)
        rows.append(row(index));
    return rows;
}

struct Seeded
{
    qint64 websiteId = 0;
    qint64 productId = 0;
};

// The order of the inserts follows the ids: the website comes first because the other rows carry
// its id, media and tags come before the product and its links, which refer to them, and
// product_tags comes last because it needs the product's id too.
Seeded seed()
{
    using namespace PostFixtures;
    Seeded seeded;
    seeded.websiteId = insert(QStringLiteral("websites"),
                              {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench Shop")},
                                           {QStringLiteral("enable_products"), true},
                                           {QStringLiteral("enable_tags"), true},
                                           {QStringLiteral("enable_product_galleries"), true},
                                           {QStringLiteral("enable_product_assets"), true},
                                           {QStringLiteral("enable_product_variants"), true},
                                           {QStringLiteral("enable_stock"), true},
                                           {QStringLiteral("products_url"), QStringLiteral("https://shop.example.com/")}}})
                           .first();
    const qint64 website = seeded.websiteId;
    insert(QStringLiteral("website_permissions"),
           {QJsonObject{{QStringLiteral("user_id"), 1},
                        {QStringLiteral("website_id"), website},
                        {QStringLiteral("permission_type"), QStringLiteral("admin")}}});
    const QList<qint64> media = insert(QStringLiteral("media"), rowsOf(300, [website](int index) {
        return QJsonObject{{QStringLiteral("filename"), QStringLiteral("%1/bench-%2.jpg").arg(website).arg(index)},
                           {QStringLiteral("caption"), QStringLiteral("Bench image %1").arg(index)},
                           {QStringLiteral("website_id"), website}};
    }));
    const QList<qint64> tags = insert(QStringLiteral("tags"), rowsOf(250, [website](int index) {
        // The number is padded to three digits ("Tag 007"), so sorting the names as text gives the
        // same order as sorting by number.
        return QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("Tag %1").arg(index, 3, 10, QLatin1Char('0'))},
                           {QStringLiteral("website_id"), website}};
    }));
    insert(QStringLiteral("assets"), rowsOf(10, [website](int index) {
        return QJsonObject{{QStringLiteral("title"), QStringLiteral("Asset %1").arg(index)},
                           {QStringLiteral("website_id"), website}};
    }));
    insert(QStringLiteral("product_variants"), rowsOf(10, [website](int index) {
        return QJsonObject{{QStringLiteral("title"), QStringLiteral("Variant %1").arg(index)},
                           {QStringLiteral("price"), 5 + index},
                           {QStringLiteral("website_id"), website}};
    }));
    insert(QStringLiteral("shipping_options"), rowsOf(5, [website](int index) {
        return QJsonObject{{QStringLiteral("title"), QStringLiteral("Shipping %1").arg(index)},
                           {QStringLiteral("price"), 2.5 * index},
                           {QStringLiteral("website_id"), website}};
    }));
    // The entries are media ids at indexes 0, 3, 6 up to 297. The first one is also the product's
    // main image.
    QJsonArray gallery;
    for (int index = 0; index < galleryCount; ++index)
        gallery.append(media.at(index * 3));
    seeded.productId = insert(QStringLiteral("products"),
                              {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bench loaf")},
                                           {QStringLiteral("slug"), QStringLiteral("bench-loaf")},
                                           {QStringLiteral("website_id"), website},
                                           {QStringLiteral("product_type"), QStringLiteral("physical")},
                                           {QStringLiteral("main_image"), media.first()},
                                           {QStringLiteral("price_amount"), 8.5},
                                           {QStringLiteral("price_currency"), QStringLiteral("USD")},
                                           {QStringLiteral("description"), QStringLiteral("A **bench** loaf.")},
                                           {QStringLiteral("image_gallery"), gallery}}})
                           .first();
    const qint64 product = seeded.productId;
    // Links the first 200 tags and leaves 50 of the website's tags unlinked, so the form has both
    // kinds to deal with.
    insert(QStringLiteral("product_tags"), rowsOf(productTagCount, [product, &tags](int index) {
        return QJsonObject{{QStringLiteral("product_id"), product}, {QStringLiteral("tag_id"), tags.at(index)}};
    }));
    return seeded;
}

// Builds the product's form as the products screen does on a choice, shows
// it and waits for its loads; the time in milliseconds, or -1.
qint64 openProduct(const Website &website, qint64 productId, const ViewEnvironment &environment)
{
    // Only the id and the slug are filled in, so the tags and gallery rows counted below have to
    // come from the form's own loads.
    Product product;
    product.id = productId;
    product.slug = QStringLiteral("bench-loaf");
    QElapsedTimer timer;
    // Started before the form is constructed, so building the widgets counts towards the time as
    // well as the loads.
    timer.start();
    ProductFormView form(website, product, {}, environment);
    form.resize(1000, 900);
    // Declared after the form and therefore destroyed before it. The connection below has the loop
    // as its context and ends with it, so the lambda can't run on dead locals while the form is
    // being torn down.
    QEventLoop loop;
    qint64 done = -1;
    // Connected before show() and before the loop runs, so a load that ends from then on is
    // noticed.
    QObject::connect(form.controller(), &FormController::loadFinished, &loop, [&] {
        done = timer.elapsed();
        loop.quit();
    });
    form.show();
    // Gives up after 30 seconds and leaves done at -1. The loop is the receiver, so a timer still
    // pending when this function returns is dropped and can't cut a later round short.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Checks that the time covers a completely filled form. A mismatch is only printed to stderr;
    // the returned time stays as measured.
    if (form.controller()->state().values().tagIds.size() != productTagCount
        || form.controller()->state().orderedGalleryItems().size() != galleryCount)
        std::fprintf(stderr, "the form holds %lld tags and %lld gallery rows\n",
                     qlonglong(form.controller()->state().values().tagIds.size()),
                     qlonglong(form.controller()->state().orderedGalleryItems().size()));
    return done;
}

// The first field of /proc/loadavg is the average over one minute: "0.42 0.30 0.25 1/345 6789"
// gives 0.42. The result is -1 where the file can't be opened.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE [ROUNDS] (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    qputenv("LARKSPINDLE_DEVBACKEND_ENV", argv[1]);
    // atoi() gives 0 for text that isn't a number, and the lower bound turns that into one round.
    // The list of times is therefore never empty when the median is taken.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    MemoryReuse::keepFreedBlocks(); // as the application's main() does
    QApplication app(argc, argv);

    DevBackend::url(); // also points the app's client at the local backend
    // Puts the backend's seed data back and clears the sign-in rate limit, so it has to come
    // before this benchmark's own rows and before the sign-in.
    DevBackend::reset();
    const Seeded seeded = seed();

    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    const QString email = QStringLiteral("admin@example.com");
    // The request is awaited first because the code read by the next line exists only once it has
    // been handled.
    awaitTask(backendClient().auth().signInWithOtp(email));
    awaitTask(backendClient().auth().verifyOtp(email, DevBackend::latestCode(email)));
    const Website website = PostFixtures::website(backendClient(), seeded.websiteId);
    // The environment holds pointers to these two objects, and every round's form is given that
    // environment, so they must outlive all the openProduct() calls.
    UnsavedChangesManager guard;
    PopoutWindowTracker tracker;
    const ViewEnvironment environment{nullptr, &guard, &tracker, false};

    // Warms the editor page and the connections.
    openProduct(website, seeded.productId, environment);
    QList<qint64> times;
    bool failed = false;
    for (int index = 0; index < rounds; ++index) {
        const qint64 elapsed = openProduct(website, seeded.productId, environment);
        std::printf("round %d: form loads done %lld ms (load average %.2f)\n", index + 1, qlonglong(elapsed),
                    loadAverage());
        // A round that timed out stays in the list as -1 and sorts to the front. One such round is
        // enough for exit code 1, whatever the median says; the warm-up's result isn't counted.
        failed |= elapsed < 0;
        times.append(elapsed);
    }
    std::sort(times.begin(), times.end());
    // With five rounds this is the third smallest time; with an even number, such as four, it is
    // the upper of the middle two. The goal is only printed and doesn't affect the exit code.
    std::printf("median time to the form's loads done: %lld ms (goal < 500 ms), load average %.2f\n",
                qlonglong(times.at(times.size() / 2)), loadAverage());

    auto service = PostFixtures::serviceClient();
    // Reached after failed rounds too, since a timeout doesn't end the run early. It is awaited so
    // that the removal is done before the process exits.
    awaitTask(service->from(QStringLiteral("websites")).remove().eq(QStringLiteral("id"), seeded.websiteId)
                  .executeWithoutResult());
    return failed ? 1 : 0;
}
