// The variant and shipping option forms' state without a window: the price
// and stock texts (a text that does not convert blocks the save, an empty one
// means none), the change test against the loaded texts, and the exact bodies.
#include "backend/JsonFields.h"
#include "components/form/NumberText.h"
#include "support/JsonFixture.h"
#include "views/options/OptionFormStates.h"

#include <QtTest>

#include <cmath>

namespace {

// The 412 milliseconds must not reach the bodies: the expected created_at is 14:03:09Z.
const QDateTime now(QDate(2026, 5, 1), QTime(14, 3, 9, 412), Qt::UTC);

// Price, stock and image are all set, so the loaded form has a text or a selection to compare for
// each. The whole price 10 is what shows the added ".0" in the loaded text.
ProductVariant storedVariant()
{
    ProductVariant variant;
    variant.id = 1;
    variant.title = QStringLiteral("Small");
    variant.description = QStringLiteral("Serves two");
    variant.price = 10;
    variant.variantImage = 3;
    variant.websiteId = 1;
    variant.stock = 12;
    return variant;
}

// valuesFrom turns the record into form texts, and applyLoaded takes them as both the current
// values and the baseline. The state therefore starts without changes, and a later edit is
// measured against these texts.
ProductVariantFormState loadedVariant()
{
    ProductVariantFormState state(1);
    state.applyLoaded(ProductVariantFormState::valuesFrom(storedVariant()));
    return state;
}

// Follows the same path as loadedVariant: record to texts, then texts to values and baseline. The
// price 5 becomes the text "5.0".
ShippingOptionFormState loadedOption()
{
    ShippingOption option;
    option.id = 2;
    option.title = QStringLiteral("Courier");
    option.description = QStringLiteral("Same day");
    option.price = 5;
    ShippingOptionFormState state(2);
    state.applyLoaded(ShippingOptionFormState::valuesFrom(option));
    return state;
}

} // namespace

class OptionFormStateTest : public QObject
{
    Q_OBJECT

private slots:
    // The value column is compared just where converts is true; the 0.0 in the other rows is a
    // filler and not an expected result.
    void priceTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("whole") << "5" << true << 5.0;
        QTest::newRow("negative") << "-2" << true << -2.0;
        QTest::newRow("plus sign") << "+3.25" << true << 3.25;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        // A hexadecimal float, with the exponent as a power of two: 1 times 2 to the 3rd is 8.
        QTest::newRow("hexadecimal") << "0x1p3" << true << 8.0;
        QTest::newRow("comma") << "12,50" << false << 0.0;
        QTest::newRow("currency sign") << "$12" << false << 0.0;
        // Blanks around the number are not part of it (a pasted price often brings some).
        QTest::newRow("leading blank") << " 12" << true << 12.0;
        QTest::newRow("leading tab") << "\t12" << true << 12.0;
        QTest::newRow("trailing blank") << "5.25 " << true << 5.25;
        // U+00A0 lies outside ASCII, so trimming just the ASCII blanks would leave it in place and
        // the number would not convert.
        QTest::newRow("no-break space after") << QString::fromUtf8("5.25\u00a0") << true << 5.25;
        QTest::newRow("line break after") << "5.25\n" << true << 5.25;
        QTest::newRow("blank inside") << "1 2" << false << 0.0;
        QTest::newRow("blank after the sign") << "- 2" << false << 0.0;
        // Gives no number, yet the variant form accepts it as an empty price, while the shipping
        // form refuses it.
        QTest::newRow("blanks alone") << "   " << false << 0.0;
        QTest::newRow("grouping") << "1,234.50" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("infinity word") << "Infinity" << false << 0.0;
        QTest::newRow("not a number") << "NaN" << false << 0.0;
        // Greater than the largest finite double, about 1.8e308, so it would become infinity and
        // is refused like the written infinities above.
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // These are decimal digits in Unicode, but just the ASCII digits count here.
        QTest::newRow("arabic digits") << "١٢" << false << 0.0;
        QTest::newRow("lone sign") << "-" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void priceTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(double, value);
        const std::optional<double> price = NumberText::finiteDecimal(text);
        // This check comes first because the value is read through the optional below, which is
        // allowed just when it holds one. A failed QCOMPARE leaves the function.
        QCOMPARE(price.has_value(), converts);
        if (converts)
            QCOMPARE(*price, value);

        // The variant's price is optional: empty is fine, anything else must convert.
        ProductVariantFormState variant(std::nullopt);
        // The title is the same in every row and the stock text stays untouched, so differences in
        // the outcome come from the price text.
        variant.editableValues().title = QStringLiteral("Large");
        variant.editableValues().priceText = text;
        // Blanks alone are as good as empty.
        const bool empty = text.trimmed().isEmpty();
        QCOMPARE(variant.isPriceTextValid(), converts || empty);
        QCOMPARE(variant.isValid(), converts || empty);
        // The blocker must be present exactly when the form is not valid. For "12,50" both
        // converts and empty are false, so a blocker is expected; for "" there is none.
        QCOMPARE(variant.saveBlocker().has_value(), !(converts || empty));

        // The shipping price is required.
        ShippingOptionFormState option(std::nullopt);
        option.editableValues().title = QStringLiteral("Courier");
        option.editableValues().priceText = text;
        // Unlike the variant above, an empty text fails here, since converts is false for it and
        // nothing makes up for that.
        QCOMPARE(option.isPriceValid(), converts);
        QCOMPARE(option.isValid(), converts);
        QCOMPARE(option.saveBlocker(), converts ? std::nullopt : std::optional<QString>(QStringLiteral("Invalid price")));
    }

    // As with the prices, value counts just where converts is true, and the zeros elsewhere are
    // fillers.
    void stockTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<qint64>("value");
        QTest::newRow("count") << "5" << true << qint64(5);
        QTest::newRow("negative") << "-3" << true << qint64(-3);
        QTest::newRow("plus sign") << "+7" << true << qint64(7);
        // This is 2 to the 63rd minus 1, the top of the qint64 range. The overflow row below is
        // one higher and must be refused, not wrapped to a negative number or cut to the maximum.
        QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("fraction") << "2.5" << false << qint64(0);
        QTest::newRow("lone minus") << "-" << false << qint64(0);
        QTest::newRow("leading blank") << " 5" << true << qint64(5);
        QTest::newRow("trailing blank") << "5 " << true << qint64(5);
        QTest::newRow("blank inside") << "5 5" << false << qint64(0);
        QTest::newRow("blanks alone") << "  " << false << qint64(0);
        QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
        // Accepted as a price, where it means 1000, but refused here because a stock text may hold
        // just a sign and digits between its blanks.
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("arabic digits") << "٣" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }

    void stockTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(qint64, value);
        // Comparing the optionals covers both cases at once: the exact number, or no number at
        // all.
        QCOMPARE(NumberText::integer(text), converts ? std::optional<qint64>(value) : std::nullopt);
        ProductVariantFormState variant(std::nullopt);
        variant.editableValues().title = QStringLiteral("Large");
        variant.editableValues().stockText = text;
        const bool empty = text.trimmed().isEmpty();
        QCOMPARE(variant.isStockTextValid(), converts || empty);
        QCOMPARE(variant.isValid(), converts || empty);
        // Blank texts are skipped because they block nothing: an empty stock quantity means that
        // none is kept.
        if (!converts && !empty)
            QCOMPARE(variant.saveBlocker(), std::optional<QString>(QStringLiteral("Invalid stock quantity")));
    }

    // A loaded price reads back as the shortest text, a whole number with ".0";
    // texts are compared as typed.
    void loadedTextsAndTheChangeTest()
    {
        ProductVariantFormState variant = loadedVariant();
        QCOMPARE(variant.values().priceText, QStringLiteral("10.0"));
        QCOMPARE(variant.values().stockText, QStringLiteral("12"));
        QVERIFY(!variant.hasChanges());
        // The same number as "10.0" but a different text, so it counts as a change. Comparing the
        // parsed prices would miss it.
        variant.editableValues().priceText = QStringLiteral("10");
        QVERIFY(variant.hasChanges());
        variant.editableValues().priceText = QStringLiteral("10.0");
        // The price text is back at its loaded form, which leaves the cleared image as the one
        // difference that hasChanges can find.
        variant.editableValues().selectedImageId.reset();
        QVERIFY(variant.hasChanges());

        ShippingOptionFormState option = loadedOption();
        QCOMPARE(option.values().priceText, QStringLiteral("5.0"));
        QVERIFY(!option.hasChanges());
        option.editableValues().priceText = QStringLiteral("5.00");
        QVERIFY(option.hasChanges());
        // A form without an id has no stored row to match, so it reports changes even before
        // anything is typed.
        QVERIFY(ShippingOptionFormState(std::nullopt).hasChanges());
        QVERIFY(ProductVariantFormState(std::nullopt).hasChanges());
    }

    // Each row gives the form's texts and the exact bodies for both requests. An insert leaves out
    // the keys of empty values, while an update sends them as null, so that a value stored earlier
    // is cleared. Keys stand in alphabetical order, as the comparison is made on the text.
    void variantBodies_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QByteArray>("insert");
        QTest::addColumn<QByteArray>("update");
        QTest::newRow("title only")
            << QString() << QString() << QString() << false
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","title":"Large","website_id":1})")
            << QByteArray(R"({"description":null,"price":null,"stock":null,"title":"Large","variant_image":null})");
        // With all values given, the update still lacks created_at and website_id, which are
        // written just when the row is made.
        QTest::newRow("everything")
            << "Serves six" << "12.5" << "-3" << true
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","description":"Serves six","price":12.5,)"
                          R"("stock":-3,"title":"Large","variant_image":4,"website_id":1})")
            << QByteArray(R"({"description":"Serves six","price":12.5,"stock":-3,"title":"Large","variant_image":4})");
    }

    void variantBodies()
    {
        QFETCH(QString, description);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(bool, withImage);
        QFETCH(QByteArray, insert);
        QFETCH(QByteArray, update);
        // The braces fill the fields by position: title, description, price, stock, image.
        // Description, price and stock are all strings, so a swapped order would still compile.
        ProductVariantFormValues values{QStringLiteral("Large"), description, price, stock,
                                        withImage ? std::optional<qint64>(4) : std::nullopt};
        // The 1 is the website id that appears as website_id in the insert; updatePayload takes
        // neither it nor the time.
        QCOMPARE(JsonFixture::text(encodeRecord(ProductVariantFormState::insertPayload(values, 1, now))), insert);
        QCOMPARE(JsonFixture::text(encodeRecord(ProductVariantFormState::updatePayload(values))), update);
    }

    // Just the description varies, since title and price are required. It follows the rule of the
    // variant bodies: an empty one has no key in an insert and is null in an update.
    void shippingBodies_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("insert");
        QTest::addColumn<QByteArray>("update");
        QTest::newRow("no description: left out of a new row, cleared on update")
            << QString()
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","price":5,"title":"Courier","website_id":1})")
            << QByteArray(R"({"description":null,"price":5,"title":"Courier"})");
        QTest::newRow("description")
            << "Same day"
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","description":"Same day","price":5,)"
                          R"("title":"Courier","website_id":1})")
            << QByteArray(R"({"description":"Same day","price":5,"title":"Courier"})");
    }

    void shippingBodies()
    {
        QFETCH(QString, description);
        QFETCH(QByteArray, insert);
        QFETCH(QByteArray, update);
        // The price text "5.00" is sent as the number 5, so the zeros that count as a change in
        // the form do not show in the body.
        ShippingOptionFormValues values{QStringLiteral("Courier"), description, QStringLiteral("5.00")};
        QCOMPARE(JsonFixture::text(encodeRecord(ShippingOptionFormState::insertPayload(values, 1, now))), insert);
        QCOMPARE(JsonFixture::text(encodeRecord(ShippingOptionFormState::updatePayload(values))), update);
    }
};

QTEST_GUILESS_MAIN(OptionFormStateTest)
#include "tst_optionformstate.moc"
