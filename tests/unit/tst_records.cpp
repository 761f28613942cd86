// Every record's keys, types and optionality, checked from one full fixture row per
// record, and the display helpers that are pure text logic.
#include "models/AppUser.h"
#include "models/Asset.h"
#include "models/DocumentLock.h"
#include "models/Event.h"
#include "models/ItemWindowData.h"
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
#include "support/JsonFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using JsonFixture::parse;

namespace {

// What comparing two decoded rows of one record type gave. The hashes travel beside the equality
// because equal records must hash alike to work in a QSet. Unequal records may still share a hash,
// so the tests ask for sameHash just where they expect equality.
struct Comparison
{
    bool equal;
    bool sameHash;
};

// What the table-driven tests need to know of one record type.
struct RecordKind
{
    QByteArray fullRow;     // every key present, non-null and of its type
    QStringList required;   // the keys that must be present
    // Throws DecodingError when the row does not decode. The row goes in as a list of one, so the
    // failure text names it as row 0 wherever it came from.
    std::function<QJsonObject(const QJsonValue &)> roundTrip; // decode a list of one row, encode it back
    // Gives nullopt for a record type without operator==, which callers take as nothing to
    // compare.
    std::function<std::optional<Comparison>(const QJsonValue &, const QJsonValue &)> equal; // equatable records only
};

// Binds one record type into two lambdas behind std::function. Unlike record types then fit one
// table as the same RecordKind, and a test can pick its type at run time by name.
template<class T>
RecordKind kind(const QByteArray &fullRow, const QStringList &required)
{
    RecordKind k{fullRow, required, nullptr, nullptr};
    // The list decoding is used here so that the failure text has a row number to show; at(0) is
    // then the one record to encode again.
    k.roundTrip = [](const QJsonValue &row) { return encodeRecord(decodeRecords<T>(QJsonArray{row}).at(0)); };
    k.equal = [](const QJsonValue &a, const QJsonValue &b) -> std::optional<Comparison> {
        // The branch not taken is discarded at compile time, so a record without operator== still
        // builds. A record that does have operator== needs a qHash overload as well, or this
        // line's block stops compiling.
        if constexpr (std::equality_comparable<T>) {
            const T first = decodeRecord<T>(a), second = decodeRecord<T>(b);
            return Comparison{first == second, qHash(first) == qHash(second)};
        } else {
            return std::nullopt;
        }
    };
    return k;
}

// The names must match those in the failure texts, because everyKey builds its expected message
// from them. A new record needs a row with a non-null value for each of its keys, and its required
// list must name keys of that row: onlyRequiredKeys copies their values from there.
const QMap<QString, RecordKind> &kinds()
{
    // Built on the first call and shared from then on. Some values carry a check of their own:
    // external_store_price_amount is the text "12.00" beside the numeric price_amount, and
    // image_gallery is the unsorted [3, 1, 2], so sorting it would break the round trip.
    static const QMap<QString, RecordKind> all{
        {"AppUser", kind<AppUser>(R"({"id": 1, "auth_id": "a-b", "created_at": "c", "email": "e@x", "first_name": "Ann",
            "last_name": "Lee", "profile_picture": 9, "bio": "b"})", {"id", "created_at", "email"})},
        {"AppUserTag", kind<AppUserTag>(R"({"id": 1, "created_at": "c", "user_id": 2, "tag_id": 3, "website_id": 4})",
            {"user_id", "tag_id", "website_id"})},
        {"Asset", kind<Asset>(R"({"id": 1, "created_at": "c", "title": "t", "website_id": 2, "file": 3, "description": "d",
            "external_video_url": "u", "custom_order": 4})", {"id", "created_at", "title", "website_id"})},
        {"ProductAsset", kind<ProductAsset>(R"({"id": 1, "created_at": "c", "product_id": 2, "asset_id": 3})",
            {"id", "created_at", "product_id", "asset_id"})},
        {"DocumentLock", kind<DocumentLock>(R"({"id": 1, "document_type": "post", "document_id": 2, "locked_by_user_id": 3,
            "locked_at": "l", "last_heartbeat": "h", "locked_by_user": {"id": 3, "first_name": "F", "last_name": "L",
            "profile_picture": {"id": 4, "filename": "1/p.png"}}})",
            {"id", "document_type", "document_id", "locked_by_user_id", "locked_at", "last_heartbeat"})},
        {"Event", kind<Event>(R"({"id": 1, "slug": "s", "created_at": "c", "title": "t", "start_date": "sd", "end_date": "ed",
            "description": "d", "draft": true, "website_id": 2, "main_image": 3, "external_video_url": "v",
            "call_to_action_text": "ct", "call_to_action_url": "cu", "posted_by_user_id": 4, "is_weekly_news": false})",
            {"id", "slug", "created_at", "title", "website_id", "posted_by_user_id"})},
        {"ItemWindowData", kind<ItemWindowData>(R"({"websiteId": 1, "itemType": "podcastEpisode", "itemId": 2})",
            {"websiteId", "itemType", "itemId"})},
        {"Media", kind<Media>(R"({"id": 1, "created_at": "c", "filename": "1/a.png", "description": "d", "caption": "c",
            "website_id": 2, "uploaded_by_user_id": 3})", {"id", "created_at", "filename", "website_id"})},
        {"Order", kind<Order>(R"({"id": 1, "website_id": 2, "created_at": "c", "user_id": 3, "product_id": 4,
            "product_variant_id": 5, "amount_paid": 25.5, "stripe_payment_intent_id": "pi", "stripe_customer_id": "cu",
            "payment_status": "paid", "stripe_subscription_id": "su", "address_line_1": "a1", "address_line_2": "a2",
            "address_city": "ci", "address_state": "st", "address_postal_code": "pc", "address_country": "co",
            "shipping_option": 6, "customer_email": "e@x"})",
            {"id", "website_id", "created_at", "user_id", "product_id", "amount_paid"})},
        {"PodcastEpisode", kind<PodcastEpisode>(R"({"id": 1, "slug": "s", "created_at": "c", "title": "t",
            "episode_number": 7, "publish_date": "p", "audio_url": "a", "video_url": "v", "image": 3, "description": "d",
            "notes": "n", "transcript": "tr", "draft": false, "website_id": 2})",
            {"id", "slug", "created_at", "title", "episode_number", "publish_date", "website_id"})},
        {"Post", kind<Post>(R"({"id": 1, "slug": "s", "created_at": "c", "title": "t", "edited_at": "e", "main_image": 3,
            "excerpt": "x", "body": "b", "publish_date": "p", "draft": false, "website_id": 2, "author_id": 4,
            "external_video_url": "v"})",
            {"id", "slug", "created_at", "title", "body", "publish_date", "website_id", "author_id"})},
        {"Product", kind<Product>(R"({"id": 1, "slug": "s", "created_at": "c", "title": "t", "website_id": 2,
            "product_type": "physical", "main_image": 3, "page_card_image": 4, "description": "d", "short_description": "sd",
            "price_currency": "USD", "price_amount": 19.99, "external_store_name": "n", "external_store_link": "l",
            "external_store_price_currency": "EUR", "external_store_price_amount": "12.00", "order": 5,
            "activecampaign_tags": "a,b", "start_date": "sd", "end_date": "ed", "meta_title": "mt",
            "meta_description": "md", "must_select_variant": true, "draft": false, "stock": 0, "image_gallery": [3, 1, 2]})",
            {"id", "slug", "created_at", "title", "website_id", "product_type"})},
        {"ProductVariant", kind<ProductVariant>(R"({"id": 1, "created_at": "c", "title": "t", "description": "d",
            "price": 0, "variant_image": 3, "website_id": 2, "stock": 0})", {"id", "created_at", "title", "website_id"})},
        {"ShippingOption", kind<ShippingOption>(R"({"id": 1, "created_at": "c", "title": "t", "description": "d",
            "price": 4.5, "website_id": 2})", {"id", "created_at", "title", "price", "website_id"})},
        {"ProductProductVariant", kind<ProductProductVariant>(R"({"id": 1, "product_id": 2, "variant_id": 3})",
            {"id", "product_id", "variant_id"})},
        {"ProductShippingOption", kind<ProductShippingOption>(R"({"id": 1, "product_id": 2, "shipping_option_id": 3})",
            {"id", "product_id", "shipping_option_id"})},
        {"Tag", kind<Tag>(R"({"id": 1, "created_at": "c", "website_id": 2, "tag_name": "n", "internal_description": "i",
            "slug": "s", "image": 3})", {"id", "created_at", "website_id", "tag_name"})},
        {"ProductTag", kind<ProductTag>(R"({"product_id": 1, "tag_id": 2})", {"product_id", "tag_id"})},
        {"PostTag", kind<PostTag>(R"({"post_id": 1, "tag_id": 2})", {"post_id", "tag_id"})},
        {"Testimonial", kind<Testimonial>(R"({"id": 1, "created_at": "c", "website_id": 2, "for_product": 3,
            "for_product_variant": 4, "the_testimonial": "great", "before_photo": 5, "after_photo": 6,
            "before_after_orientation": "o", "single_photo": 7, "video_url": "v", "video_orientation": "portrait",
            "first_name": "F", "last_name": "L", "company_name": "C", "date": "d", "draft": false})",
            {"id", "created_at", "website_id"})},
        {"Website", kind<Website>(R"({"id": 1, "title": "t", "app_icon_url": "i", "enable_ads": true, "enable_media": true,
            "enable_podcast_episodes": true, "enable_posts": true, "enable_products": true, "enable_tags": true,
            "enable_newsletter": true, "enable_pages": true, "enable_events": true, "enable_videos": true,
            "enable_testimonials": true, "enable_product_image_card": true, "enable_product_activecampaign_tags": true,
            "enable_product_external_store": true, "enable_stock": true, "enable_product_galleries": true,
            "enable_product_assets": true, "enable_product_variants": true, "products_url": "https://shop.example/p/"})",
            {"id", "title"})},
        {"WebsitePermission", kind<WebsitePermission>(R"({"id": 1, "created_at": "c", "user_id": 2, "website_id": 3,
            "permission_type": "admin"})", {"id", "created_at", "permission_type"})},
        {"Link", kind<Link>(R"({"id": 1, "created_at": "c", "title": "t", "url": "u", "user_id": 2, "company_id": 3,
            "voting_nominee_id": 4, "icon_url": "i", "video_id": 5})", {"id", "created_at", "title", "url"})},
    };
    return all;
}

// QMap keeps its keys sorted, so the test rows come in alphabetical order and not in that of the
// table.
QStringList recordNames()
{
    return kinds().keys();
}

// A regional indicator pair: one user-perceived character of two code points.
QString flags(int count)
{
    // One pair takes four UTF-16 units, so flags(100) is 400 QChars long but 100 characters to a
    // reader. A preview that counted QChars would cut it after 25 flags.
    return QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(count);
}

// A value of another JSON type than the one given.
QJsonValue otherType(const QJsonValue &value)
{
    // The replacement looks as convertible as it can, so that a decoder which quietly converts
    // between types is caught and not just one that accepts nonsense.
    switch (value.type()) {
    case QJsonValue::String: return 7;
    // A number turns into text that spells a number; accepting it would mean the decoder parses
    // strings.
    case QJsonValue::Double: return QStringLiteral("7");
    case QJsonValue::Bool: return QStringLiteral("true");
    case QJsonValue::Array: return QJsonObject{};
    // Takes embedded objects such as locked_by_user. Null would end up here too, but the full rows
    // hold none.
    default: return 1;
    }
}

// Another valid value of the same JSON type.
QJsonValue changed(const QString &key, const QJsonValue &value)
{
    // An enum text must stay one of its known words. Appending a letter, as done below for other
    // strings, would give "podcastEpisodex", and the comparison would throw before it compared
    // anything. Here "podcastEpisode" becomes "post".
    if (key == "itemType")
        return value.toString() == "post" ? "event" : "post";
    switch (value.type()) {
    case QJsonValue::String: return value.toString() + "x";
    // Adding one also works from zero: a stock of 0 becomes 1, which tells a stored zero from a
    // changed value.
    case QJsonValue::Double: return value.toDouble() + 1;
    case QJsonValue::Bool: return !value.toBool();
    // Differs from the original only while the fixture's array has elements, so an array in a full
    // row must not be empty.
    case QJsonValue::Array: return QJsonArray{};
    // An embedded user needs nothing but its id to decode, as documentLockEmbeds relies on too.
    // The 99 must differ from the id in the fixture, which is 3.
    default: return QJsonObject{{"id", 99}};
    }
}

// Returns the text of the DecodingError, or an empty string when the row decodes. Callers compare
// with a non-empty message, so an unexpected success fails their check. Other exception types pass
// through and end the test.
QString decodeFailure(const RecordKind &k, const QJsonObject &badRow)
{
    const QJsonArray list{parse(k.fullRow), badRow};
    try {
        // Only the bad row is handed over, and roundTrip wraps it in a list of its own. That is
        // why the expected messages say row 0 although the row stands second here.
        k.roundTrip(list.at(1));
    } catch (const DecodingError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// Qt Test runs the private slots one by one and calls the slot with the suffix _data first to fill
// the table for its namesake. The class keeps no members, so no slot depends on what another did.
// Q_OBJECT in a .cpp file needs the moc include at the end.
class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyKey_data();
    void everyKey();
    void fullRowRoundTrips_data();
    void fullRowRoundTrips();
    void onlyRequiredKeys_data();
    void onlyRequiredKeys();
    void appUserFullName_data();
    void appUserFullName();
    void appUserTagInsertHasExactlyFourKeys();
    void postTagsEncodeAsRows();
    void documentLockEmbeds_data();
    void documentLockEmbeds();
    void textEnums_data();
    void textEnums();
    void itemWindowDataIdentity();
    void websiteFlagsOffUnlessTrue();
    void orderAddress_data();
    void orderAddress();
    void productPreview_data();
    void productPreview();
    void productGalleryOrderMatters();
    void testimonialTexts_data();
    void testimonialTexts();
};

// Makes one test row per record and key, tagged like "Asset.title". The keys are read from the
// fixture rows, so a key added to a record is covered here once its full row has it.
void RecordsTest::everyKey_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    for (const QString &record : recordNames()) {
        for (const QString &key : parse(kinds()[record].fullRow).toObject().keys())
            QTest::addRow("%s.%s", qPrintable(record), qPrintable(key)) << record << key;
    }
}

// Required keys fail when missing, null or of another type; optional ones are absent
// when missing or null and fail when of another type. Equatable records see the change.
void RecordsTest::everyKey()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    // Indexing a const QMap returns a copy, whose life this reference extends to the end of the
    // test. A name that is not in the table would give an empty RecordKind and insert nothing.
    const RecordKind &k = kinds()[record];
    const QJsonObject full = parse(k.fullRow).toObject();
    const bool required = k.required.contains(key);

    QJsonObject missing = full;
    missing.remove(key);
    QJsonObject null = full;
    null.insert(key, QJsonValue::Null);
    QJsonObject mistyped = full;
    // The other keys stay valid, so the failure can come from this key alone.
    mistyped.insert(key, otherType(full.value(key)));

    QJsonObject other = full;
    other.insert(key, changed(key, full.value(key)));
    // Runs before the failure checks, since the changed row must decode. Hashes are left out: two
    // different records may share one.
    if (const auto compared = k.equal(full, other))
        QVERIFY2(!compared->equal, "records differing in one field compare equal");

    const QString message = decodeFailure(k, mistyped);
    // Just the start is compared, as the rest of the message depends on which type was wanted and
    // which was found.
    QVERIFY2(message.startsWith("Cannot decode " + record + " (row 0): key \"" + key + "\""), qPrintable(message));
    if (required) {
        // The whole text is compared here, so rewording the message for a missing or null key
        // means changing these two lines as well.
        QCOMPARE(decodeFailure(k, missing), "Cannot decode " + record + " (row 0): key \"" + key + "\" is missing");
        QCOMPARE(decodeFailure(k, null), "Cannot decode " + record + " (row 0): key \"" + key + "\" is null");
    } else {
        // A null optional is written back as no key at all, so the result must equal the row
        // without the key and not the row with null.
        QCOMPARE(k.roundTrip(null), missing);
        QCOMPARE(k.roundTrip(missing), missing);
        // Here a present value meets an absent one, while the check above met two present values.
        // An operator== that looked at the values but not at their presence would slip through
        // without this.
        if (const auto compared = k.equal(full, missing))
            QVERIFY2(!compared->equal, "records differing in one optional field compare equal");
    }
}

void RecordsTest::fullRowRoundTrips_data()
{
    QTest::addColumn<QString>("record");
    for (const QString &record : recordNames())
        QTest::newRow(qPrintable(record)) << record;
}

// Encoding writes exactly the decoded keys; columns the record does not list are ignored.
void RecordsTest::fullRowRoundTrips()
{
    QFETCH(QString, record);
    const RecordKind &k = kinds()[record];
    const QJsonObject full = parse(k.fullRow).toObject();
    QJsonObject withExtra = full;
    // The added value is an array of mixed types, so a decoder that tried to read it as a plain
    // field would trip over it.
    withExtra.insert("column_added_later", QJsonArray{1, "x"});
    QCOMPARE(k.roundTrip(withExtra), full);
    // The extra column must leave no trace in the record, neither in its equality nor in its hash.
    if (const auto compared = k.equal(full, withExtra))
        QVERIFY2(compared->equal && compared->sameHash, "equal rows must give equal records with equal hashes");
}

void RecordsTest::onlyRequiredKeys_data()
{
    // The table being filled belongs to the test now running, so borrowing another test's data
    // function gives this one its own copy of the rows.
    fullRowRoundTrips_data();
}

void RecordsTest::onlyRequiredKeys()
{
    QFETCH(QString, record);
    const RecordKind &k = kinds()[record];
    QJsonObject minimal;
    const QJsonObject full = parse(k.fullRow).toObject();
    for (const QString &key : k.required)
        minimal.insert(key, full.value(key));
    // Optional keys that were left out must stay out. Writing them back as null or as a default
    // would make the result larger than the input.
    QCOMPARE(k.roundTrip(minimal), minimal);
}

// The names column holds a piece of JSON that the test splices into a row. It covers a null name,
// a name whose key is absent, and an empty one.
void RecordsTest::appUserFullName_data()
{
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QString>("fullName");
    QTest::newRow("both") << QByteArray(R"("first_name": "Ann", "last_name": "Lee")") << "Ann Lee";
    QTest::newRow("first only") << QByteArray(R"("first_name": "Ann", "last_name": null)") << "Ann";
    QTest::newRow("last only") << QByteArray(R"("last_name": "Lee")") << "Lee";
    // An empty first name is still a name here, so the joining space stays: "" and "Lee" give "
    // Lee". A testimonial's displayName treats the same input differently and gives "Lee".
    QTest::newRow("empty first counts") << QByteArray(R"("first_name": "", "last_name": "Lee")") << " Lee";
    QTest::newRow("neither") << QByteArray(R"("first_name": null, "last_name": null)") << "";
}

void RecordsTest::appUserFullName()
{
    QFETCH(QByteArray, names);
    QFETCH(QString, fullName);
    // The row's text ends with a comma, so the spliced piece must hold at least one key and start
    // without a comma.
    const auto user = decodeRecord<AppUser>(parse(R"({"id": 1, "created_at": "c", "email": "e", )" + names + "}"));
    QCOMPARE(user.fullName(), fullName);
}

void RecordsTest::appUserTagInsertHasExactlyFourKeys()
{
    // The values are set by position: user 1, tag 2, website 3, then the time. Swapping members in
    // the struct would still compile but put numbers under the wrong keys, which the comparison
    // below shows.
    const QList<AppUserTagInsert> inserts{{1, 2, 3, "2024-05-01T09:30:00Z"}, {1, 4, 3, "2024-05-01T09:30:00Z"}};
    // The exact comparison also rejects surplus keys, such as an id written as null or 0. The
    // wrapping in QJsonValue gives both sides the type that parse returns.
    QCOMPARE(QJsonValue(encodeRecords(inserts)),
             parse(R"([{"user_id": 1, "tag_id": 2, "website_id": 3, "created_at": "2024-05-01T09:30:00Z"},
                       {"user_id": 1, "tag_id": 4, "website_id": 3, "created_at": "2024-05-01T09:30:00Z"}])"));
}

void RecordsTest::postTagsEncodeAsRows()
{
    const QList<PostTag> tags{{1, 2}, {1, 3}, {1, 4}};
    // JSON arrays compare element by element, so the rows must also come out in the order of the
    // list.
    QCOMPARE(QJsonValue(encodeRecords(tags)),
             parse(R"([{"post_id": 1, "tag_id": 2}, {"post_id": 1, "tag_id": 3}, {"post_id": 1, "tag_id": 4}])"));
}

// An empty failure means that the row must decode. The failing cases expect the full dotted path
// of the nested key, as in "locked_by_user.profile_picture.filename", and not just its last part.
void RecordsTest::documentLockEmbeds_data()
{
    QTest::addColumn<QByteArray>("holder");
    QTest::addColumn<QString>("failure");
    QTest::newRow("holder null") << QByteArray("null") << QString();
    QTest::newRow("holder without names or picture")
        << QByteArray(R"({"id": 3, "first_name": null, "last_name": null, "profile_picture": null})") << QString();
    // The picture is optional, but once it is an object its filename is required. The case above,
    // with a null picture, decodes.
    QTest::newRow("picture without filename")
        << QByteArray(R"({"id": 3, "profile_picture": {"id": 4}})")
        << R"(Cannot decode DocumentLock (row 0): key "locked_by_user.profile_picture.filename" is missing)";
    QTest::newRow("holder without id")
        << QByteArray(R"({"first_name": "F"})") << R"(Cannot decode DocumentLock (row 0): key "locked_by_user.id" is missing)";
}

void RecordsTest::documentLockEmbeds()
{
    QFETCH(QByteArray, holder);
    QFETCH(QString, failure);
    // The row also has website_id, which is not among the keys of the DocumentLock fixture and so
    // is to be ignored.
    const QJsonValue rows = parse(R"([{"id": 1, "document_type": "post", "document_id": 2, "locked_by_user_id": 3,
        "website_id": 9, "locked_at": "l", "last_heartbeat": "h", "locked_by_user": )" + holder + "}]");
    try {
        const QList<DocumentLock> locks = decodeRecords<DocumentLock>(rows);
        // Catches a row that decodes although a failure was expected; the catch block below would
        // not run for it.
        QVERIFY2(failure.isEmpty(), "decoded a lock that must fail");
        const auto &user = locks.at(0).lockedByUser;
        QCOMPARE(user.has_value(), holder != "null");
        // The one case that decodes with a user has null names and a null picture, so these three
        // must be absent.
        if (user)
            QVERIFY(!user->firstName && !user->lastName && !user->profilePicture);
    } catch (const DecodingError &error) {
        // When no failure was expected, this compares the message with an empty string, which
        // fails and prints the message.
        QCOMPARE(QString::fromUtf8(error.what()), failure);
    }
}

void RecordsTest::textEnums_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("admin") << QByteArray(R"({"id": 1, "created_at": "c", "permission_type": "admin"})") << true;
    QTest::newRow("user") << QByteArray(R"({"id": 1, "created_at": "c", "permission_type": "user"})") << true;
    QTest::newRow("capitals") << QByteArray(R"({"id": 1, "created_at": "c", "permission_type": "Admin"})") << false;
    QTest::newRow("other word") << QByteArray(R"({"id": 1, "created_at": "c", "permission_type": "editor"})") << false;
    QTest::newRow("window podcastEpisode") << QByteArray(R"({"websiteId": 1, "itemType": "podcastEpisode", "itemId": 2})") << true;
    // The window's item types are spelled in camel case, so the underscore form is refused and not
    // mapped to the same item.
    QTest::newRow("window lock spelling") << QByteArray(R"({"websiteId": 1, "itemType": "podcast_episode", "itemId": 2})") << false;
    QTest::newRow("window without website") << QByteArray(R"({"itemType": "post", "itemId": 2})") << false;
}

void RecordsTest::textEnums()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, decodes);
    const QJsonObject object = parse(row).toObject();
    // Picks the record type by a key that just one of the two has. Decoding is put off into the
    // lambda so that a throw happens inside the macro that expects it.
    const auto decode = [&] {
        if (object.contains("permission_type"))
            return encodeRecord(decodeRecord<WebsitePermission>(object));
        return encodeRecord(decodeRecord<ItemWindowData>(object));
    };
    if (decodes)
        QCOMPARE(decode(), object);
    else
        QVERIFY_THROWS_EXCEPTION(DecodingError, decode());
}

void RecordsTest::itemWindowDataIdentity()
{
    // Both windows share website 1 and item 2, so the item type alone tells them apart.
    const ItemWindowData post{1, ItemType::Post, 2};
    const ItemWindowData event{1, ItemType::Event, 2};
    QVERIFY(post != event);
    // Three values go in and two remain, because the last equals the first. This needs operator==
    // and qHash to agree.
    QCOMPARE(QSet<ItemWindowData>({post, event, ItemWindowData{1, ItemType::Post, 2}}).size(), 2);
    QCOMPARE(enumRawValue(ItemType::ShippingOption), "shippingOption");
}

void RecordsTest::websiteFlagsOffUnlessTrue()
{
    const auto sites = decodeRecords<Website>(parse(R"([{"id": 1, "title": "a", "enable_media": null},
                                                        {"id": 2, "title": "b", "enable_media": false},
                                                        {"id": 3, "title": "c", "enable_media": true}])"));
    // The four checks cover null, an absent key, false and true, in that order; the first three
    // count as off.
    QCOMPARE(Website::isOn(sites[0].enableMedia), false);
    QCOMPARE(Website::isOn(sites[0].enablePosts), false);
    QCOMPARE(Website::isOn(sites[1].enableMedia), false);
    QCOMPARE(Website::isOn(sites[2].enableMedia), true);
    const WebsitePermission permission = decodeRecord<WebsitePermission>(
        parse(R"({"id": 8, "created_at": "c", "user_id": null, "website_id": null, "permission_type": "admin"})"));
    QVERIFY(!permission.userId && !permission.websiteId);
    // The pair takes its id from the permission, 8, and not from the site, whose id is 1. The
    // extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE((WebsiteWithPermission{sites[0], permission}.id()), 8);
}

void RecordsTest::orderAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    // The values below are wrapped in std::optional by hand because a value's type must match its
    // column's. A bare text would be stored as a QString and stop the test run.
    QTest::addColumn<std::optional<QString>>("formatted");
    QTest::newRow("city and country") << QByteArray(R"("address_city": "Berlin", "address_country": "Germany")")
                                      << std::optional<QString>("Berlin, Germany");
    // An empty part is dropped together with its separator, so no ", , " appears between street
    // and city.
    QTest::newRow("empty middle line") << QByteArray(R"("address_line_1": "1 Main St", "address_line_2": "", "address_city": "Springfield")")
                                       << std::optional<QString>("1 Main St, Springfield");
    // A part of two spaces is not empty, so it is kept as it stands and followed by its separator.
    QTest::newRow("spaces stay") << QByteArray(R"("address_line_1": "  ", "address_postal_code": "12345")")
                                 << std::optional<QString>("  , 12345");
    // The keys are given in reverse to show that the order of the result is fixed by the record
    // and not by the row.
    QTest::newRow("all in order") << QByteArray(R"("address_country": "F", "address_postal_code": "E", "address_state": "D",
                                                "address_city": "C", "address_line_2": "B", "address_line_1": "A")")
                                  << std::optional<QString>("A, B, C, D, E, F");
    // With no part left the result is nullopt and not an empty string, so a caller can tell that
    // there is no address.
    QTest::newRow("nothing") << QByteArray(R"("address_line_1": "", "address_city": null)") << std::optional<QString>();
    QTest::newRow("key without underscore ignored") << QByteArray(R"("address_line1": "A")") << std::optional<QString>();
}

void RecordsTest::orderAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(std::optional<QString>, formatted);
    const auto order = decodeRecord<Order>(parse(R"({"id": 1, "website_id": 2, "created_at": "c", "user_id": 3,
        "product_id": 4, "amount_paid": 25, )" + address + "}"));
    QCOMPARE(order.formattedAddress(), formatted);
    // The row has 25 without a fraction, which must still be read as a double.
    QCOMPARE(order.amountPaid, 25.0);
}

void RecordsTest::productPreview_data()
{
    const QString hundred = QString(100, 'a');
    // Three emoji held together by two zero-width joiners: five code points and eight UTF-16
    // units, yet one character to a reader.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::addColumn<std::optional<QString>>("shortDescription");
    QTest::addColumn<std::optional<QString>>("description");
    QTest::addColumn<QString>("preview");
    // A short description wins over the description and is cut to 100 characters with nothing
    // appended, unlike a testimonial's preview.
    QTest::newRow("short cut without ellipsis") << std::optional<QString>(QString(150, 'x')) << std::optional<QString>("d") << QString(100, 'x');
    QTest::newRow("empty short falls through") << std::optional<QString>("") << std::optional<QString>("long text") << "long text";
    QTest::newRow("spaces are text") << std::optional<QString>("   ") << std::optional<QString>("d") << "   ";
    // An absent text and an empty one both count as no text, which leads to the fixed wording.
    QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>("") << "No description";
    // The 99 letters and the family make exactly 100 characters, though 107 UTF-16 units. Cutting
    // at 100 units would split the family after its first emoji.
    QTest::newRow("emoji at the cut stays whole") << std::optional<QString>() << std::optional<QString>(QString(99, 'a') + family + "tail")
                                                  << QString(99, 'a') + family;
    QTest::newRow("exactly 100") << std::optional<QString>(hundred) << std::optional<QString>() << hundred;
}

void RecordsTest::productPreview()
{
    QFETCH(std::optional<QString>, shortDescription);
    QFETCH(std::optional<QString>, description);
    QFETCH(QString, preview);
    // Filled by hand and not decoded, as previewText needs just these two fields for the cases
    // above.
    Product product;
    product.shortDescription = shortDescription;
    product.description = description;
    QCOMPARE(product.previewText(), preview);
}

void RecordsTest::productGalleryOrderMatters()
{
    Product a;
    a.imageGallery = QList<qint64>{1, 2, 3};
    Product b = a;
    // The same images in another order are another gallery, so the comparison must not treat the
    // list as a set.
    b.imageGallery = QList<qint64>{3, 2, 1};
    QVERIFY(a != b);
    Product c = a;
    // No gallery at all must differ from a gallery with images.
    c.imageGallery.reset();
    QVERIFY(a != c);
}

// The extra piece follows a complete row, so it starts with its own comma; left empty, it leaves
// the bare row.
void RecordsTest::testimonialTexts_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("preview");
    QTest::newRow("bare row") << QByteArray() << "Anonymous" << "No testimonial text";
    QTest::newRow("first name only") << QByteArray(R"(, "first_name": "Ann", "the_testimonial": "")") << "Ann" << "No testimonial text";
    QTest::newRow("empty first name") << QByteArray(R"(, "first_name": "", "last_name": "Lee")") << "Lee" << "No testimonial text";
    // A name of one space counts. It is joined to "Lee" by another space, which gives the two
    // leading spaces.
    QTest::newRow("spaces are a name") << QByteArray(R"(, "first_name": " ", "last_name": "Lee")") << "  Lee" << "No testimonial text";
    QTest::newRow("100 characters whole") << (R"(, "the_testimonial": ")" + QByteArray(100, 'a') + "\"") << "Anonymous" << QString(100, 'a');
    // One character over the limit keeps the first 100 and adds three dots, so the result is
    // longer than the uncut text of 101.
    QTest::newRow("101 characters cut") << (R"(, "the_testimonial": ")" + QByteArray(101, 'a') + "\"") << "Anonymous"
                                       << QString(100, 'a') + "...";
    QTest::newRow("100 flags whole") << (R"(, "the_testimonial": ")" + flags(100).toUtf8() + "\"") << "Anonymous"
                                    << flags(100);
    // The limit counts characters as a reader sees them: flag 101 is dropped whole, and the 100
    // kept ones span 400 UTF-16 units.
    QTest::newRow("101 flags cut") << (R"(, "the_testimonial": ")" + flags(101).toUtf8() + "\"") << "Anonymous"
                                  << flags(100) + "...";
}

void RecordsTest::testimonialTexts()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, displayName);
    QFETCH(QString, preview);
    const auto testimonial = decodeRecord<Testimonial>(parse(R"({"id": 1, "created_at": "c", "website_id": 2)" + extra + "}"));
    QCOMPARE(testimonial.displayName(), displayName);
    QCOMPARE(testimonial.previewText(), preview);
    // None of the rows has a date, so there is nothing to format.
    QCOMPARE(testimonial.formattedDate(), std::nullopt);
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
