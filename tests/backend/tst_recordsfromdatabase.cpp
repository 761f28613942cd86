// Every record decodes the rows the real database serves for a "*" selection, the
// lock selection embeds its holder, the database's own timestamp text reads as a
// date, and ids beyond 2^53 come back exact.
#include "models/AppUser.h"
#include "models/Asset.h"
#include "models/DateFormatting.h"
#include "models/DocumentLock.h"
#include "models/Event.h"
#include "models/Link.h"
#include "models/Media.h"
#include "models/Order.h"
#include "models/PodcastEpisode.h"
#include "models/Post.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Tag.h"
#include "models/Testimonial.h"
#include "models/Website.h"
#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

namespace {

// Every row of a table, read past row-level security.
QJsonArray allRows(const QString &table, const QString &select = QStringLiteral("*"))
{
    // "*" itself encodes to %2A, which contains the marker text %2. The two-argument arg() fills
    // both markers in a single pass, so the encoded text is never scanned for markers again.
    const TestHttp::Reply reply = DevBackend::request(
        "GET", QStringLiteral("/rest/v1/%1?select=%2").arg(table, QString::fromLatin1(QUrl::toPercentEncoding(select))),
        DevBackend::serviceKey());
    // QVERIFY returns nothing from the enclosing function, so it cannot be used in a helper that
    // returns a value. qFatal ends the whole run instead, with the first 300 bytes of the reply as
    // the reason.
    if (reply.status != 200)
        qFatal("reading %s failed: %d %s", qPrintable(table), reply.status, reply.body.left(300).constData());
    return reply.json().toArray();
}

// Hides the record type T behind one function type, so decoders for unrelated records fit in the
// same test data column. Only the count is returned, because a list of T would make the type
// differ per row.
template<class T>
std::function<qsizetype(const QJsonArray &)> decoder()
{
    return [](const QJsonArray &rows) { return decodeRecords<T>(rows).size(); };
}

} // namespace

class RecordsFromDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTableDecodes_data();
    void everyTableDecodes();
    void lockSelectionEmbedsHolder();
    void databaseTimestampsAreDates();
    void largeIdsSurviveTheRoundTrip();
};

void RecordsFromDatabaseTest::initTestCase()
{
    // Runs once before the first test, not before each one, so a test that writes rows has to
    // reset the database itself.
    DevBackend::reset();
}

void RecordsFromDatabaseTest::everyTableDecodes_data()
{
    QTest::addColumn<QString>("table");
    // QFETCH in everyTableDecodes must name exactly this type, since Qt Test checks it against the
    // column's type.
    QTest::addColumn<std::function<qsizetype(const QJsonArray &)>>("decode");
    QTest::newRow("app_users") << "app_users" << decoder<AppUser>();
    QTest::newRow("app_user_tags") << "app_user_tags" << decoder<AppUserTag>();
    QTest::newRow("assets") << "assets" << decoder<Asset>();
    QTest::newRow("products_assets") << "products_assets" << decoder<ProductAsset>();
    QTest::newRow("events") << "events" << decoder<Event>();
    QTest::newRow("links") << "links" << decoder<Link>();
    QTest::newRow("media") << "media" << decoder<Media>();
    QTest::newRow("orders") << "orders" << decoder<Order>();
    QTest::newRow("podcast_episodes") << "podcast_episodes" << decoder<PodcastEpisode>();
    QTest::newRow("posts") << "posts" << decoder<Post>();
    QTest::newRow("products") << "products" << decoder<Product>();
    QTest::newRow("product_variants") << "product_variants" << decoder<ProductVariant>();
    QTest::newRow("shipping_options") << "shipping_options" << decoder<ShippingOption>();
    QTest::newRow("products_product_variants") << "products_product_variants" << decoder<ProductProductVariant>();
    QTest::newRow("products_shipping_options") << "products_shipping_options" << decoder<ProductShippingOption>();
    QTest::newRow("tags") << "tags" << decoder<Tag>();
    QTest::newRow("product_tags") << "product_tags" << decoder<ProductTag>();
    QTest::newRow("posts_tags") << "posts_tags" << decoder<PostTag>();
    QTest::newRow("testimonials") << "testimonials" << decoder<Testimonial>();
    QTest::newRow("websites") << "websites" << decoder<Website>();
    QTest::newRow("website_permissions") << "website_permissions" << decoder<WebsitePermission>();
}

void RecordsFromDatabaseTest::everyTableDecodes()
{
    QFETCH(QString, table);
    QFETCH(std::function<qsizetype(const QJsonArray &)>, decode);
    const QJsonArray rows = allRows(table);
    // Without this check an empty table would pass, comparing 0 decoded records with 0 rows and
    // never running a decoder on real data.
    QVERIFY2(!rows.isEmpty(), "the seed has no rows here");
    try {
        // The count catches a decoder that drops rows without throwing; one that throws is
        // reported below with its own message.
        QCOMPARE(decode(rows), rows.size());
    } catch (const DecodingError &error) {
        QFAIL(error.what());
    }
}

void RecordsFromDatabaseTest::lockSelectionEmbedsHolder()
{
    const QList<DocumentLock> locks = decodeRecords<DocumentLock>(allRows("document_locks", DocumentLock::selection));
    QVERIFY(!locks.isEmpty());
    for (const DocumentLock &lock : locks) {
        // Must come before the next lines, which dereference the holder; a failed QVERIFY leaves
        // the test here.
        QVERIFY(lock.lockedByUser);
        // Matching ids show that the embedded user is the one the lock's own column refers to.
        QCOMPARE(lock.lockedByUser->id, lock.lockedByUserId);
        // A holder may have no picture, so the filename is checked only when one was decoded.
        if (lock.lockedByUser->profilePicture)
            QVERIFY(!lock.lockedByUser->profilePicture->filename.isEmpty());
    }
}

// Timestamps come back as the database writes them (+00:00, up to six fraction digits).
void RecordsFromDatabaseTest::databaseTimestampsAreDates()
{
    const QList<Post> posts = decodeRecords<Post>(allRows("posts"));
    for (const Post &post : posts) {
        QVERIFY2(DateFormatting::parseStoredDate(post.createdAt), qPrintable(post.createdAt));
        QVERIFY2(DateFormatting::parseStoredDate(post.publishDate), qPrintable(post.publishDate));
        // Checks only that formatting changed the stored text, so the test does not depend on the
        // exact date style.
        QVERIFY(post.formattedPublishDate() != post.publishDate);
    }
}

void RecordsFromDatabaseTest::largeIdsSurviveTheRoundTrip()
{
    const qint64 id = Q_INT64_C(9007199254740993); // 2^53 + 1: a double would read 2^53
    // Borrows the website id of an existing tag, so the new row refers to a website already in
    // use.
    const Tag seedTag = decodeRecords<Tag>(allRows("tags")).first();
    QJsonObject insert{{"id", id}, {"website_id", seedTag.websiteId}, {"tag_name", "Exact"}};
    // The Prefer header asks for the inserted row in the reply, which is decoded below.
    const TestHttp::Reply inserted = DevBackend::request("POST", "/rest/v1/tags", DevBackend::serviceKey(),
                                                         QJsonDocument(insert).toJson(QJsonDocument::Compact),
                                                         {{"Prefer", "return=representation"}});
    QCOMPARE(inserted.status, 201);
    const Tag tag = decodeRecords<Tag>(inserted.json()).first();
    QCOMPARE(tag.id, id);
    // Reads the row again by its full decimal id, so the check does not rest on the insert's reply
    // alone. If the stored id had been rounded to 9007199254740992, this filter would not match
    // it.
    const TestHttp::Reply read = DevBackend::request("GET", QStringLiteral("/rest/v1/tags?select=*&id=eq.%1").arg(id),
                                                     DevBackend::serviceKey());
    QCOMPARE(decodeRecords<Tag>(read.json()).first().id, id);
    // Covers the encoding direction too; toInteger() reads the 64-bit value without passing
    // through a double.
    QCOMPARE(encodeRecord(tag).value("id").toInteger(), id);
    // Undoes the insert, so tests that run later do not see the extra tag.
    DevBackend::reset();
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(RecordsFromDatabaseTest)
#include "tst_recordsfromdatabase.moc"
