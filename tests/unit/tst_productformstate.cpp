// The product form's rules without widgets or backend: which sections a
// website and a product type show, the change test, the number fields, the
// page address, the gallery order and the two bodies as they go on the wire.
#include "components/media/picker/MediaMultiPickerState.h"
#include "views/products/ProductFormState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

using Sections = ProductFormState::Sections;

// A fixed time handed to the form states, so that the created_at they send can be compared
// exactly. It is the same moment as createdAt in storedProduct.
const QDateTime created(QDate(2025, 3, 12), QTime(8, 0), Qt::UTC);

// Only the id is set, so no section is switched on by a flag and what shows depends on the product
// type alone.
Website allFlagsAbsent()
{
    Website website;
    website.id = 1;
    return website;
}

// A stored product as the backend gives it, edited in a form.
Product storedProduct()
{
    Product product;
    product.id = 1;
    product.title = QStringLiteral("Sourdough loaf");
    product.slug = QStringLiteral("sourdough");
    product.productType = QStringLiteral("physical");
    product.createdAt = QStringLiteral("2025-03-12T08:00:00Z");
    product.priceCurrency = QStringLiteral("USD");
    product.priceAmount = 12;
    product.order = -3;
    product.stock = 20;
    product.mainImage = 1;
    // The end date is set and the start date left absent, so the tests can clear a date that
    // exists and also set and clear one that does not.
    product.endDate = QStringLiteral("2025-04-01T00:00:00Z");
    product.imageGallery = QList<qint64>{10, 20, 30};
    return product;
}

// Loads in two steps, as the form does: first the row's own columns, then one set of links, chosen
// by a pointer to the member. Both steps also fill the baseline, so the state returned reports no
// changes. Tests that need other stored values pass their own product.
ProductFormState loadedState(const Product &product = storedProduct())
{
    ProductFormState state(product.id, allFlagsAbsent(), created);
    state.applyLoaded(ProductFormState::valuesFrom(product, state.baseline()));
    state.applyLoadedLinks(&ProductFormValues::tagIds, {1});
    return state;
}

// The tests care which keys a body holds, not in what order, so the keys are sorted before they
// are compared with a sorted list.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

Media image(qint64 id, const QString &filename)
{
    Media media;
    media.id = id;
    media.filename = filename;
    return media;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry Sections as a column. The macro specializes a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Sections)

class ProductFormStateTest : public QObject
{
    Q_OBJECT

private slots:
    void sectionsFollowFlagsAndType_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("productType");
        QTest::addColumn<Sections>("expected");

        // The type alone decides these two: physical brings shipping, digital brings availability.
        // The rows below add the flag's section to one of them.
        Sections physical;
        physical.shipping = true;
        Sections digital;
        digital.availability = true;
        // Takes the sections by value and returns the changed copy, so physical and digital stay
        // as they are for the rows after. The member pointer names the section to switch on, and
        // calls can be nested to switch on several.
        const auto with = [](Sections sections, bool Sections::*part) {
            sections.*part = true;
            return sections;
        };
        QTest::newRow("no flags, physical") << QString() << "physical" << physical;
        QTest::newRow("no flags, digital") << QString() << "digital" << digital;
        QTest::newRow("unknown type shows neither") << QString() << "service" << Sections{};
        // This one flag opens two sections: the assets and the choice of product type.
        Sections assets = with(with(physical, &Sections::productType), &Sections::assets);
        QTest::newRow("assets") << "enable_product_assets" << "physical" << assets;
        QTest::newRow("image card") << "enable_product_image_card" << "physical"
                                    << with(physical, &Sections::pageCardImage);
        QTest::newRow("galleries") << "enable_product_galleries" << "physical" << with(physical, &Sections::gallery);
        QTest::newRow("variants") << "enable_product_variants" << "physical" << with(physical, &Sections::variants);
        QTest::newRow("tags") << "enable_tags" << "physical" << with(physical, &Sections::tags);
        QTest::newRow("external store") << "enable_product_external_store" << "physical"
                                        << with(physical, &Sections::externalStore);
        QTest::newRow("activecampaign") << "enable_product_activecampaign_tags" << "physical"
                                        << with(physical, &Sections::marketing);
        // The digital type is used here, which shows that a flag's section is added to
        // availability just as it is to shipping.
        QTest::newRow("stock") << "enable_stock" << "digital" << with(digital, &Sections::inventory);
        QTest::newRow("products alone shows nothing more") << "enable_products" << "physical" << physical;
    }

    void sectionsFollowFlagsAndType()
    {
        QFETCH(QString, flag);
        QFETCH(QString, productType);
        QFETCH(Sections, expected);
        // The website is decoded from JSON rather than filled in by hand, so the flag column holds
        // the key as it is on the wire and the decoding is tested along with the rule.
        QJsonObject json{{QStringLiteral("id"), 1}, {QStringLiteral("title"), QStringLiteral("Site")}};
        if (!flag.isEmpty())
            json.insert(flag, true);
        const Website website = decodeRecord<Website>(json);
        QVERIFY(ProductFormState::sectionsFor(website, productType) == expected);
        // A flag that is present but false hides like an absent one.
        if (!flag.isEmpty()) {
            // Inserting an existing key replaces its value, so the same object now says false
            // where it said true.
            json.insert(flag, false);
            QVERIFY(ProductFormState::sectionsFor(decodeRecord<Website>(json), productType)
                    == ProductFormState::sectionsFor(allFlagsAbsent(), productType));
        }
    }

    void newProductTypeDependsOnAssets()
    {
        // Without an id the state is for a new product. It starts as physical, and as digital once
        // the website has assets enabled.
        QCOMPARE(ProductFormState(std::nullopt, allFlagsAbsent()).values().productType, QStringLiteral("physical"));
        Website assets = allFlagsAbsent();
        assets.enableProductAssets = true;
        QCOMPARE(ProductFormState(std::nullopt, assets).values().productType, QStringLiteral("digital"));
    }

    void changeTestAndSaveRule()
    {
        ProductFormState creating(std::nullopt, allFlagsAbsent(), created);
        // A new product counts as changed before anything is typed, so hasChanges alone does not
        // allow a save; the missing title still holds it back.
        QVERIFY(creating.hasChanges());
        QVERIFY(!creating.canSave());
        creating.setTitle(QStringLiteral("Rye Bread"));
        // While creating, the slug follows the title: lower-cased, with a hyphen for the space.
        QCOMPARE(creating.values().slug, QStringLiteral("rye-bread"));
        QVERIFY(creating.canSave());

        ProductFormState state = loadedState();
        QVERIFY(!state.hasChanges());
        state.setTitle(QStringLiteral("Sourdough loafs"));
        QCOMPARE(state.values().slug, QStringLiteral("sourdough")); // editing never rewrites the slug
        state.setTitle(QStringLiteral("Sourdough loaf"));
        // The test compares present values with the baseline and keeps no record of edits, so
        // typing the old title again makes the form unchanged.
        QVERIFY(!state.hasChanges());

        // A reorder of the gallery is a change; adding a tag and removing it again is not.
        state.editableValues().galleryImageIds = ProductFormState::movedGallery({10, 20, 30}, 30, 10);
        // Moving 30 onto 10 gives {30, 10, 20}: the same ids in another order, which a comparison
        // as sets would miss.
        QVERIFY(state.hasChanges());
        state.editableValues().galleryImageIds = {10, 20, 30};
        state.editableValues().tagIds.insert(2);
        // The loaded tags are {1}, so inserting 2 gives {1, 2}. Removing it below leads back to
        // {1}, which equals the baseline.
        QVERIFY(state.hasChanges());
        state.editableValues().tagIds.remove(2);
        QVERIFY(!state.hasChanges());

        // Clearing a set end date is a change; adding and clearing an absent start date is not.
        state.editableValues().endDate.reset();
        QVERIFY(state.hasChanges());
        // The end date is taken from a freshly loaded state, so the start date is the one field
        // left that could differ.
        state.editableValues().endDate = loadedState().values().endDate;
        state.editableValues().startDate = QDateTime::currentDateTime();
        state.editableValues().startDate.reset();
        QVERIFY(!state.hasChanges());

        // A title of spaces counts as filled; an uppercase slug keeps Save off.
        state.setTitle(QStringLiteral("   "));
        QVERIFY(state.canSave());
        // Save was possible on the line before, so the capital letter in the slug is the one thing
        // that turns it off here.
        state.editableValues().slug = QStringLiteral("Sourdough");
        QVERIFY(!state.isSlugValid());
        QVERIFY(!state.canSave());
    }

    // Chips added or removed before a join table was read are laid over the
    // links it holds; the links read become the baseline.
    void linksReadLateKeepTheUsersChoices_data()
    {
        // The columns added and removed are the user's edits to an earlier reading of {1}; linked
        // is what the later reading brings, and selected is what the form must then hold.
        QTest::addColumn<QSet<qint64>>("added");
        QTest::addColumn<QSet<qint64>>("removed");
        QTest::addColumn<QSet<qint64>>("linked");
        QTest::addColumn<QSet<qint64>>("selected");
        QTest::addColumn<bool>("changed");
        // The form goes from {1} to {1, 3}. The reading brings {1, 2}, the added 3 is laid over
        // it, and {1, 2, 3} differs from the new baseline {1, 2}.
        QTest::newRow("one added") << QSet<qint64>{3} << QSet<qint64>{} << QSet<qint64>{1, 2}
                                   << QSet<qint64>{1, 2, 3} << true;
        // The user adds 2, and the reading turns out to hold 2 as well, so form and baseline agree
        // and nothing is left to save.
        QTest::newRow("added one already linked") << QSet<qint64>{2} << QSet<qint64>{} << QSet<qint64>{1, 2}
                                                  << QSet<qint64>{1, 2} << false;
        QTest::newRow("nothing chosen") << QSet<qint64>{} << QSet<qint64>{} << QSet<qint64>{1, 2}
                                        << QSet<qint64>{1, 2} << false;
        // Removing 1 leaves the form empty. The reading brings {1, 2}, the removal is applied to
        // it, and {2} remains.
        QTest::newRow("one removed") << QSet<qint64>{} << QSet<qint64>{1} << QSet<qint64>{1, 2}
                                     << QSet<qint64>{2} << true;
        // The 1 of the earlier reading is gone from the new one. It was not the user's choice, so
        // it goes from the form too, and the added 3 stays.
        QTest::newRow("nothing linked") << QSet<qint64>{3} << QSet<qint64>{} << QSet<qint64>{}
                                        << QSet<qint64>{3} << true;
    }

    void linksReadLateKeepTheUsersChoices()
    {
        QFETCH(QSet<qint64>, added);
        QFETCH(QSet<qint64>, removed);
        QFETCH(QSet<qint64>, linked);
        ProductFormState state(storedProduct().id, allFlagsAbsent(), created);
        state.applyLoaded(ProductFormState::valuesFrom(storedProduct(), state.baseline()));
        // An earlier read held asset 1; the user edits before the next read (a reload) answers.
        state.applyLoadedLinks(&ProductFormValues::assetIds, {1});
        // Union first, then difference: for "one added" this is ({1} | {3}) - {} = {1, 3}. The
        // edit must come before the second applyLoadedLinks, or there would be no choice to keep.
        state.editableValues().assetIds = (state.values().assetIds | added) - removed;
        state.applyLoadedLinks(&ProductFormValues::assetIds, linked);
        QTEST(state.values().assetIds, "selected");
        // The baseline takes the links exactly as read, without the user's edits; otherwise an
        // added chip would not count as a change.
        QCOMPARE(state.baseline().assetIds, linked);
        QTEST(state.hasChanges(), "changed");
        QCOMPARE(state.values().tagIds, state.baseline().tagIds); // the other tables untouched
    }

    void rowFillsTheForm()
    {
        Product product = storedProduct();
        product.startDate = QStringLiteral("2025-03-01T09:30:00.250Z");
        ProductFormState state = loadedState(product);
        const ProductFormValues &values = state.values();
        // The stored 12 is shown with a decimal, unlike the whole numbers for order and stock
        // below.
        QCOMPARE(values.priceAmountText, QStringLiteral("12.0"));
        QCOMPARE(values.orderText, QStringLiteral("-3"));
        QCOMPARE(values.stockText, QStringLiteral("20"));
        QCOMPARE(values.publishDate, created);
        // The quarter second survives the reading. Were it dropped, the form would hold another
        // time than the one stored.
        QCOMPARE(values.startDate, std::optional<QDateTime>(QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC)));
        // storedProduct leaves draft unset, and the form takes that as not a draft.
        QVERIFY(!values.isDraft);
        QCOMPARE(values.galleryImageIds, (QList<qint64>{10, 20, 30}));
    }

    // A stored date the form cannot read is neither shown nor cleared by a save.
    void unreadableStoredDateIsKept_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // Without a zone or offset the text does not name one moment in time, so it counts as
        // unreadable although date and time are complete.
        QTest::newRow("no zone") << "2025-03-01T09:30:00" << true;
        QTest::newRow("day only") << "2025-03-01" << true;
        QTest::newRow("readable") << "2025-03-01T09:30:00Z" << false;
    }

    void unreadableStoredDateIsKept()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        Product product = storedProduct();
        product.startDate = stored;
        ProductFormState state = loadedState(product);
        // loadedState does not make this call. The state has to be given the stored texts before
        // keysToKeep can tell an unreadable date from an absent one.
        state.rememberStoredDates(product);
        QCOMPARE(state.values().startDate.has_value(), !kept);
        // For the first two rows the form shows no date, yet start_date is listed as a key to
        // keep, so that the empty field is not taken for a date the user cleared.
        QCOMPARE(state.keysToKeep(state.values()).contains(QStringLiteral("start_date")), kept);
        // A date the user sets is sent.
        ProductFormValues set = state.values();
        set.startDate = QDateTime::currentDateTimeUtc();
        // The date now has a value of its own, so the key is no longer held back, even where the
        // stored text was unreadable.
        QVERIFY(state.keysToKeep(set).isEmpty());
    }

    // A reload shows what is stored: a date cleared elsewhere is cleared in
    // the form and its baseline, not kept from the earlier reading.
    void reloadTakesTheStoredDates_data()
    {
        QTest::addColumn<QString>("stored");  // null: absent
        QTest::addColumn<QDateTime>("shown"); // invalid: none
        QTest::newRow("absent") << QString() << QDateTime();
        QTest::newRow("unreadable") << QStringLiteral("2025-05-01") << QDateTime();
        QTest::newRow("readable") << QStringLiteral("2025-05-01T10:00:00Z")
                                  << QDateTime(QDate(2025, 5, 1), QTime(10, 0), Qt::UTC);
    }

    void reloadTakesTheStoredDates()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, shown);
        // The table cannot hold an optional, so an invalid QDateTime stands for none and is turned
        // into std::nullopt here.
        const std::optional<QDateTime> expected = shown.isValid() ? std::optional<QDateTime>(shown) : std::nullopt;
        Product product = storedProduct();
        product.startDate = QStringLiteral("2025-03-01T09:30:00Z");
        ProductFormState state = loadedState(product);
        // Both dates have to be set before the reload, otherwise the rows that expect none would
        // pass without anything being cleared.
        QVERIFY(state.values().startDate);
        QVERIFY(state.values().endDate);
        // isNull and not isEmpty: the null QString of the first row stands for a column without a
        // value.
        product.startDate = stored.isNull() ? std::nullopt : std::optional<QString>(stored);
        product.endDate = product.startDate;
        // The baseline passed in still holds the earlier dates. They must not find their way into
        // the new values when the product has none or an unreadable one.
        state.applyLoaded(ProductFormState::valuesFrom(product, state.baseline()));
        QCOMPARE(state.values().startDate, expected);
        QCOMPARE(state.values().endDate, expected);
        QCOMPARE(state.baseline().endDate, expected);
        QVERIFY(!state.hasChanges());
    }

    void priceNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("decimal") << "12.50" << true << QJsonValue(12.5);
        QTest::newRow("negative") << "-3" << true << QJsonValue(-3);
        QTest::newRow("exponent") << "1e3" << true << QJsonValue(1000);
        // The prefix is understood: 0x10 is sent as the number 16.
        QTest::newRow("hexadecimal") << "0x10" << true << QJsonValue(16);
        // An empty field is a valid answer and is sent as null, which is why valid and sent are
        // separate columns.
        QTest::newRow("empty means none") << "" << true << QJsonValue(QJsonValue::Null);
        QTest::newRow("decimal comma") << "12,50" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("leading space") << " 12.50" << true << QJsonValue(12.5);
        QTest::newRow("pasted with a space after") << "5.25 " << true << QJsonValue(5.25);
        QTest::newRow("blanks alone mean none") << "  " << true << QJsonValue(QJsonValue::Null);
        QTest::newRow("space inside") << "12 .50" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("currency sign") << "$12" << false << QJsonValue(QJsonValue::Null);
        // JSON has no number for infinity or NaN, so both words are refused even though Qt's own
        // conversion to double accepts them.
        QTest::newRow("infinity") << "inf" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("not a number") << "nan" << false << QJsonValue(QJsonValue::Null);
        // The largest double is about 1.8e308, so 1e999 does not fit and is refused.
        QTest::newRow("overflow") << "1e999" << false << QJsonValue(QJsonValue::Null);
    }

    // A text that does not convert blocks the save instead of clearing the stored price.
    void priceNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QJsonValue, sent);
        ProductFormState state = loadedState();
        state.editableValues().priceAmountText = text;
        QCOMPARE(state.isPriceValid(), valid);
        // The loaded product has nothing else that blocks a save, so the blocker can come from the
        // price text alone.
        QCOMPARE(state.saveBlocker().has_value(), !valid);
        if (valid)
            QCOMPARE(encodeRecord(ProductFormState::updatePayload(state.values())).value("price_amount"), sent);
    }

    void integerNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("leading zeros") << "007" << true << QJsonValue(7);
        QTest::newRow("plus") << "+7" << true << QJsonValue(7);
        QTest::newRow("minus") << "-2" << true << QJsonValue(-2);
        // This is 2^63 - 1. Passed through a double it would become 9223372036854775808, so the
        // value has to stay an integer all the way into the JSON.
        QTest::newRow("largest") << "9223372036854775807" << true << QJsonValue(qint64(9223372036854775807LL));
        QTest::newRow("empty is unlimited") << "" << true << QJsonValue(QJsonValue::Null);
        // A whole value is not enough: a decimal point or an exponent makes the text invalid here,
        // while the price field takes both.
        QTest::newRow("fraction") << "1.0" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("exponent") << "1e3" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("sign alone") << "-" << false << QJsonValue(QJsonValue::Null);
        // One more than the largest value above: it is refused rather than wrapped round or cut
        // down.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << QJsonValue(QJsonValue::Null);
        QTest::newRow("space around") << " 7 " << true << QJsonValue(7);
        QTest::newRow("space inside") << "7 0" << false << QJsonValue(QJsonValue::Null);
    }

    void integerNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QJsonValue, sent);
        ProductFormState state = loadedState();
        state.editableValues().stockText = text;
        QCOMPARE(state.isStockValid(), valid);
        QCOMPARE(state.saveBlocker().has_value(), !valid);
        if (valid)
            QCOMPARE(encodeRecord(ProductFormState::updatePayload(state.values())).value("stock"), sent);
        // The order value takes the same rule; it has no field and is sent back as loaded.
        ProductFormValues values = state.values();
        // Changing a copy is enough, since updatePayload works on the values it is given and not
        // on the state.
        values.orderText = text;
        QCOMPARE(encodeRecord(ProductFormState::updatePayload(values)).value("order"),
                 valid ? sent : QJsonValue(QJsonValue::Null));
    }

    void minimalInsertLeavesAbsentKeysOut()
    {
        ProductFormState state(std::nullopt, allFlagsAbsent(), created);
        state.setTitle(QStringLiteral("Rye"));
        const QJsonObject body = encodeRecord(ProductFormState::insertPayload(state.values(), 1));
        // Fields without a value are missing from the body, not sent as null. The two switches,
        // draft and must_select_variant, are sent although nobody touched them, and website_id
        // comes from the second argument.
        QCOMPARE(sortedKeys(body), (QStringList{"created_at", "draft", "must_select_variant", "product_type", "slug",
                                                "title", "website_id"}));
        // The time given to the constructor goes out in UTC, without a fraction and ending in Z,
        // the same form as the stored texts.
        QCOMPARE(body.value("created_at").toString(), QStringLiteral("2025-03-12T08:00:00Z"));
        QCOMPARE(body.value("product_type").toString(), QStringLiteral("physical"));
    }

    void fullUpdateWritesEveryKey()
    {
        ProductFormState state = loadedState();
        state.applyPickedMainImage(std::nullopt);
        // An empty gallery has to arrive as null and not as an empty array, which the loop below
        // checks.
        state.editableValues().galleryImageIds.clear();
        state.editableValues().metaTitle = QStringLiteral("  ");
        // As a price this text would be invalid because of the comma. The store's price is free
        // text, so it is sent as typed.
        state.editableValues().externalStorePriceAmount = QStringLiteral("12,50");
        const QJsonObject body = encodeRecord(ProductFormState::updatePayload(state.values()));
        // Every column of the form, the website and the id not among them.
        QCOMPARE(sortedKeys(body),
                 (QStringList{"activecampaign_tags", "created_at", "description", "draft", "end_date",
                               "external_store_link", "external_store_name", "external_store_price_amount",
                               "external_store_price_currency", "image_gallery", "main_image", "meta_description",
                               "meta_title", "must_select_variant", "order", "page_card_image", "price_amount",
                               "price_currency", "product_type", "short_description", "slug", "start_date", "stock",
                               "title"}));
        // The first two were cleared above; the other three never had a value. A missing key reads
        // as undefined, for which isNull is false, so the loop also proves that each key is really
        // there. The key is the message, so a failure names it.
        for (const char *cleared : {"main_image", "image_gallery", "description", "start_date", "page_card_image"})
            QVERIFY2(body.value(cleared).isNull(), cleared);
        // Blanks in a text field are neither trimmed nor turned into null.
        QCOMPARE(body.value("meta_title").toString(), QStringLiteral("  "));
        QCOMPARE(body.value("external_store_price_amount"), QJsonValue(QStringLiteral("12,50")));
        // The price has gone from the number 12 to the text "12.0" in the form and comes back as a
        // number, not as text.
        QCOMPARE(body.value("price_amount"), QJsonValue(12.0));
        QCOMPARE(body.value("created_at").toString(), QStringLiteral("2025-03-12T08:00:00Z"));
        QCOMPARE(body.value("end_date").toString(), QStringLiteral("2025-04-01T00:00:00Z"));

        // Digits in the store price stay text; a gallery goes as an array in its order.
        state.editableValues().externalStorePriceAmount = QStringLiteral("11.99");
        state.editableValues().galleryImageIds = {30, 10};
        const QJsonObject again = encodeRecord(ProductFormState::updatePayload(state.values()));
        QCOMPARE(again.value("external_store_price_amount"), QJsonValue(QStringLiteral("11.99")));
        // 30 stays before 10: the ids are sent in the gallery's order and not sorted.
        QCOMPARE(again.value("image_gallery").toArray(), (QJsonArray{30, 10}));
    }

    void pageAddress_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QJsonValue>("enableProducts");
        QTest::addColumn<QJsonValue>("productsUrl");
        QTest::addColumn<QString>("expected");
        const QJsonValue on(true);
        const QJsonValue shop(QStringLiteral("https://shop.example.com/products/"));
        QTest::newRow("edit") << true << on << shop << "https://shop.example.com/products/sourdough";
        // The slug is put directly after the stored address, so "/p" and "sourdough" run together
        // as "/psourdough". The slash has to be part of the address.
        QTest::newRow("no slash added") << true << on << QJsonValue(QStringLiteral("https://shop.example.com/p"))
                                        << "https://shop.example.com/psourdough";
        QTest::newRow("creating") << false << on << shop << "";
        QTest::newRow("products off") << true << QJsonValue(false) << shop << "";
        // A flag without a value hides the address just as false does.
        QTest::newRow("products absent") << true << QJsonValue(QJsonValue::Null) << shop << "";
        QTest::newRow("no address") << true << on << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("empty address") << true << on << QJsonValue(QString()) << "";
        // The space in the host makes the URL invalid, which has to give no address rather than a
        // broken one.
        QTest::newRow("not an address") << true << on << QJsonValue(QStringLiteral("http://exa mple.com/")) << "";
    }

    void pageAddress()
    {
        QFETCH(bool, editing);
        QFETCH(QJsonValue, enableProducts);
        QFETCH(QJsonValue, productsUrl);
        QFETCH(QString, expected);
        const Website website = decodeRecord<Website>(QJsonObject{{QStringLiteral("id"), 1},
                                                                  {QStringLiteral("title"), QStringLiteral("Site")},
                                                                  {QStringLiteral("enable_products"), enableProducts},
                                                                  {QStringLiteral("products_url"), productsUrl}});
        // A missing slug stands for a product that is still being created and so has no page.
        const std::optional<QUrl> url = ProductFormState::pageURL(
            website, editing ? std::optional<QString>(QStringLiteral("sourdough")) : std::nullopt);
        // No URL is compared as the empty string, which is what the rows without an address
        // expect.
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void galleryDragMoves_data()
    {
        QTest::addColumn<qint64>("dragged");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QList<qint64>>("expected");
        // The dragged id takes the place the target had before the move: 10 is taken out, leaving
        // {20, 30}, and goes back in at index 2, after 30.
        QTest::newRow("first onto last") << qint64(10) << qint64(30) << QList<qint64>{20, 30, 10};
        // Dragging towards the front puts the id before the target: 30 goes in at index 0, ahead
        // of 10.
        QTest::newRow("last onto first") << qint64(30) << qint64(10) << QList<qint64>{30, 10, 20};
        QTest::newRow("middle onto last") << qint64(20) << qint64(30) << QList<qint64>{10, 30, 20};
        QTest::newRow("onto itself") << qint64(20) << qint64(20) << QList<qint64>{10, 20, 30};
        // If either id is not in the gallery, the order comes back unchanged; the dragged id is
        // not inserted.
        QTest::newRow("dragged id gone") << qint64(40) << qint64(10) << QList<qint64>{10, 20, 30};
        QTest::newRow("target gone") << qint64(10) << qint64(40) << QList<qint64>{10, 20, 30};
    }

    void galleryDragMoves()
    {
        QFETCH(qint64, dragged);
        QFETCH(qint64, target);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(ProductFormState::movedGallery({10, 20, 30}, dragged, target), expected);
    }

    void galleryRowsAndRemoval()
    {
        ProductFormState state = loadedState();
        // 10 stands in the gallery twice, and 40 will have no media, so repeated and unknown ids
        // are both covered.
        state.editableValues().galleryImageIds = {10, 20, 10, 40};
        Media captioned = image(10, QStringLiteral("a.jpg"));
        captioned.caption = QString();
        // The media are handed over with 20 first, while the gallery starts with 10. The rows must
        // follow the gallery.
        state.setAvailableGalleryMedia({image(20, QStringLiteral("b.png")), captioned});
        // 40 has no media: not shown, still saved.
        QList<qint64> shown;
        for (const auto &item : state.orderedGalleryItems())
            shown.append(item.first);
        // The repeated 10 gives two rows, and 40 gives none.
        QCOMPARE(shown, (QList<qint64>{10, 20, 10}));
        state.removeGalleryImage(10);
        // Removing 10 takes out both of its entries. 40 stays although it had no row, so an image
        // whose media is not available is not lost on a save.
        QCOMPARE(state.values().galleryImageIds, (QList<qint64>{20, 40}));
    }

    void imageTest_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<bool>("isImage");
        // The extension is compared without regard to case.
        QTest::newRow("upper-case png") << "banner.PNG" << true;
        QTest::newRow("svg") << "logo.svg" << true;
        QTest::newRow("webp") << "x/y.webp" << true;
        QTest::newRow("video") << "clip.mp4" << false;
        QTest::newRow("pdf") << "manual.pdf" << false;
        // A name without a dot has no extension to go by and does not count as an image.
        QTest::newRow("no extension") << "README" << false;
    }

    void imageTest()
    {
        QFETCH(QString, filename);
        QFETCH(bool, isImage);
        QCOMPARE(ProductFormState::isImage(image(1, filename)), isImage);
    }

    // The gallery picker keeps the gallery's order and appends new images in ascending order.
    void galleryPickerOrder()
    {
        // Tapping 2 takes it out, leaving {5, 9}. 7 and 3 are new and follow in ascending order,
        // although 7 was tapped first.
        MediaMultiPickerState picker({5, 2, 9});
        picker.tap(2);
        picker.tap(7);
        picker.tap(3);
        QCOMPARE(picker.result(), (QList<qint64>{5, 9, 3, 7}));
        // Without a tap the list comes back as it was given, with its repeated 4.
        QCOMPARE(MediaMultiPickerState({4, 4, 8}).result(), (QList<qint64>{4, 4, 8}));
    }
};

// The form state needs no window or font, so a core application without a display is enough to run
// these tests.
QTEST_GUILESS_MAIN(ProductFormStateTest)
#include "tst_productformstate.moc"
