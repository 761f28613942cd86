// Reading, showing and writing dates and amounts. Runs under LC_ALL=en_US.UTF-8 and
// TZ=America/Los_Angeles (seven hours behind UTC in May).
#include "models/AmountFormatting.h"
#include "models/DateFormatting.h"
#include "models/Graphemes.h"
#include "models/Media.h"
#include "models/Order.h"
#include "models/PodcastEpisode.h"
#include "models/Post.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Testimonial.h"
#include "support/LocaleEnvironment.h"

#include <QtTest>

#include <unicode/locid.h>

using std::optional;

namespace {

// ICU puts a narrow no-break space before the day period.
const QString mayFirstMorning = QString::fromUtf8("May 1, 2024, 2:30\u202FAM");
// Shown for midnight UTC on May 1: seven hours back crosses into the day before, so the date
// changes along with the hour.
const QString aprilLastEvening = QString::fromUtf8("Apr 30, 2024, 5:00\u202FPM");

} // namespace

// QTest pairs each slot with the _data slot of the same name and runs the test once per table row.
// All slots share one process, so a test that changes a default locale must put it back, or the
// expected texts of later tests no longer hold.
class FormattingTest : public QObject
{
    Q_OBJECT

private slots:
    void readingStoredDates_data();
    void readingStoredDates();
    void fractionVariants();
    void displayHelpersAgree();
    void writingDates();
    void amounts_data();
    void amounts();
    void plainNumberText_data();
    void plainNumberText();
    void priceHelpers();
    void formattersFollowTheLocale();
    void datesFollowTheFormatsLocale_data();
    void datesFollowTheFormatsLocale();
    void graphemes_data();
    void graphemes();
};

// The columns hold the stored text, the text with the time and the text with the date only. For
// input that is not accepted all three are equal, and the test relies on that equality to know
// whether parsing should succeed.
void FormattingTest::readingStoredDates_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("dateAndTime");
    QTest::addColumn<QString>("dateOnly");
    QTest::newRow("plain") << "2024-05-01T09:30:00Z" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("milliseconds") << "2024-05-01T09:30:00.250Z" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("database form") << "2024-05-01T09:30:00.123456+00:00" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("database without fraction") << "2024-05-01T09:30:00+00:00" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("one fraction digit") << "2024-05-01T09:30:00.5+00:00" << mayFirstMorning << "May 1, 2024";
    // 11:30 at +02:00 and, in the next row, 04:30 at -05:00 are both 09:30 UTC, so they show the
    // same local time as the plain form.
    QTest::newRow("colon offset") << "2024-05-01T11:30:00+02:00" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("negative offset") << "2024-05-01T04:30:00-05:00" << mayFirstMorning << "May 1, 2024";
    QTest::newRow("midnight UTC is the day before here") << "2024-05-01T00:00:00Z" << aprilLastEvening << "Apr 30, 2024";
    // Everything else is shown exactly as stored.
    for (const char *text : {"2024-05-01", "", "next Tuesday", "2024-05-01T09:30:00", "2024-05-01T09:30:00.250",
                             "2024-05-01 09:30:00Z", "2024-05-01T09:30Z", "2024-05-01T09:30:00+0200", "2024-05-01T09:30:00+02",
                             "2024-05-01T09:30:00.Z", "2024-13-01T09:30:00Z", "2024-02-30T09:30:00Z", "2024-05-01T24:00:00Z",
                             "2024-05-01T09:30:00Z ", " 2024-05-01T09:30:00Z", "2024-05-01t09:30:00z", "2024-5-01T09:30:00Z",
                             "2024-05-01T09:30:00+24:00", "２０２４-05-01T09:30:00Z"})
        QTest::addRow("unchanged: %s", text) << QString::fromUtf8(text) << QString::fromUtf8(text) << QString::fromUtf8(text);
}

void FormattingTest::readingStoredDates()
{
    QFETCH(QString, stored);
    QFETCH(QString, dateAndTime);
    QFETCH(QString, dateOnly);
    QCOMPARE(formatDisplayDate(stored), dateAndTime);
    QCOMPARE(DateFormatting::displayDate(stored), dateOnly);
    // Parsing must succeed exactly where the shown text differs from the stored one. This works
    // because no accepted form in the table is displayed as itself.
    QCOMPARE(DateFormatting::parseStoredDate(stored).has_value(), dateAndTime != stored);
}

// The edit-lock code reads heartbeats with fractional seconds only.
void FormattingTest::fractionVariants()
{
    using DateFormatting::Fraction;
    const QString plain = "2024-05-01T09:30:00Z";
    const QString fractional = "2024-05-01T09:30:00.250Z";
    // Required and Forbidden do not overlap: each of the two texts parses under one of them and
    // gives nothing under the other.
    QVERIFY(!DateFormatting::parseISO8601(plain, Fraction::Required));
    QVERIFY(DateFormatting::parseISO8601(plain, Fraction::Forbidden));
    QVERIFY(DateFormatting::parseISO8601(fractional, Fraction::Required));
    QVERIFY(!DateFormatting::parseISO8601(fractional, Fraction::Forbidden));
    // Dereferencing is fine here because a failed QVERIFY above has already left the function.
    const QDateTime moment = *DateFormatting::parseISO8601(fractional, Fraction::Required);
    QCOMPARE(moment, QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 250), Qt::UTC));
}

// The models' helpers must show a stored text just as the shared functions do. Posts, episodes and
// testimonials show the date only, media and orders add the time, and unreadable text comes
// through unchanged.
void FormattingTest::displayHelpersAgree()
{
    Post post;
    post.publishDate = "2024-05-01T00:00:00.000Z";
    QCOMPARE(post.formattedPublishDate(), "Apr 30, 2024");
    post.publishDate = "2024-05-01";
    QCOMPARE(post.formattedPublishDate(), "2024-05-01");

    PodcastEpisode episode;
    episode.publishDate = "2024-05-01T09:30:00.250Z";
    QCOMPARE(episode.formattedPublishDate(), "May 1, 2024");

    Media media;
    media.createdAt = "2024-05-01T09:30:00.123456+00:00";
    QCOMPARE(media.formattedDate(), mayFirstMorning);

    Order order;
    order.createdAt = "2024-05-01T09:30:00Z";
    QCOMPARE(order.formattedDate(), mayFirstMorning);

    Testimonial testimonial;
    // An unset date gives nullopt, while a date that is set but empty gives an empty string, so
    // callers can tell missing from blank.
    QCOMPARE(testimonial.formattedDate(), std::nullopt);
    testimonial.date = "";
    QCOMPARE(testimonial.formattedDate(), QString(""));
    testimonial.date = "2024-03-05";
    QCOMPARE(testimonial.formattedDate(), QString("2024-03-05"));
    testimonial.date = "2024-03-05T10:00:00.123Z";
    QCOMPARE(testimonial.formattedDate(), QString("Mar 5, 2024"));
}

void FormattingTest::writingDates()
{
    const QDateTime berlin(QDate(2024, 5, 1), QTime(11, 30, 0, 250), QTimeZone("Europe/Berlin"));
    // Berlin is two hours ahead of UTC in May, so 11:30 becomes 09:30. This form drops the 250
    // milliseconds; the next one keeps them.
    QCOMPARE(DateFormatting::isoText(berlin), "2024-05-01T09:30:00Z");
    QCOMPARE(DateFormatting::isoTextWithFractionalSeconds(berlin), "2024-05-01T09:30:00.250Z");
    const QDateTime local(QDate(2024, 1, 2), QTime(3, 4, 5, 6)); // Los Angeles, UTC-8 in winter
    QCOMPARE(DateFormatting::isoTextWithFractionalSeconds(local), "2024-01-02T11:04:05.006Z");
    // What is written reads back as the same moment.
    QCOMPARE(DateFormatting::parseStoredDate(DateFormatting::isoTextWithFractionalSeconds(local)), local.toUTC());
    // isoText writes whole seconds, so the 6 milliseconds of local are lost on the way and the
    // text reads back as 11:04:05.000 UTC.
    QCOMPARE(DateFormatting::parseStoredDate(DateFormatting::isoText(local)), local.toUTC().addMSecs(-6));
    // A local time the clocks skip (02:30 on 14 March 2027) is no moment: it
    // has no text, never its wall time written as UTC.
    const QDateTime skipped(QDate(2027, 3, 14), QTime(2, 30));
    // Confirms that the running time zone really has this gap; without it the two checks below
    // would prove nothing.
    QVERIFY(!skipped.isValid());
    QCOMPARE(DateFormatting::isoText(skipped), QString());
    QCOMPARE(DateFormatting::isoTextWithFractionalSeconds(skipped), QString());
    QCOMPARE(DateFormatting::isoText(QDateTime()), QString());
}

// A missing code and an empty code are different cases, which is why the column is optional. A
// missing text means that format gives no result at all.
void FormattingTest::amounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<optional<QString>>("code");
    QTest::addColumn<optional<QString>>("text");
    QTest::newRow("dollars") << 12.5 << optional<QString>("USD") << optional<QString>("$12.50");
    QTest::newRow("euros") << 25.0 << optional<QString>("EUR") << optional<QString>("€25.00");
    // The currency sets the number of decimals, none for yen, while the locale sets the grouping
    // comma.
    QTest::newRow("yen has no decimals") << 1234.0 << optional<QString>("JPY") << optional<QString>("¥1,234");
    QTest::newRow("lower-case code as stored") << 12.5 << optional<QString>("eur") << optional<QString>("€12.50");
    // A well-formed code without a known symbol is written out itself, followed by a no-break
    // space, with two decimals.
    QTest::newRow("unknown code") << 12.5 << optional<QString>("XYZ") << optional<QString>(QString::fromUtf8("XYZ\u00A012.50"));
    QTest::newRow("empty code keeps currency style") << 12.5 << optional<QString>("") << optional<QString>("¤12.50");
    // Two letters do not make a currency code, so there is no result, and callers need a fallback
    // of their own.
    QTest::newRow("code ICU refuses") << 12.5 << optional<QString>("us") << optional<QString>();
    QTest::newRow("no code") << 1234.5 << optional<QString>() << optional<QString>("1,234.50");
    QTest::newRow("zero") << 0.0 << optional<QString>() << optional<QString>("0.00");
    // 0.125 and 0.375 are exact in binary, so both are true ties. The even last digit wins: 0.12
    // and 0.38. Rounding halves up would also give 0.38 but turn the first into 0.13.
    QTest::newRow("half to even down") << 0.125 << optional<QString>() << optional<QString>("0.12");
    QTest::newRow("half to even up") << 0.375 << optional<QString>() << optional<QString>("0.38");
    QTest::newRow("negative") << -3.0 << optional<QString>("USD") << optional<QString>("-$3.00");
}

void FormattingTest::amounts()
{
    QFETCH(double, amount);
    QFETCH(optional<QString>, code);
    QFETCH(optional<QString>, text);
    QCOMPARE(AmountFormatting::format(amount, code), text);
}

// The text is the shortest that reads back as the same double, and whole numbers get ".0". Plain
// digits still hold at 1e15 and 0.0001; 1e16 and 0.00001 switch to an exponent.
void FormattingTest::plainNumberText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("whole") << 10.0 << "10.0";
    QTest::newRow("shortest round trip") << 0.1 << "0.1";
    QTest::newRow("long fraction") << 123456789.125 << "123456789.125";
    QTest::newRow("large whole") << 1e15 << "1000000000000000.0";
    QTest::newRow("exponent above") << 1e16 << "1e+16";
    QTest::newRow("small") << 0.0001 << "0.0001";
    QTest::newRow("exponent below") << 0.00001 << "1e-05";
    QTest::newRow("negative") << -3.0 << "-3.0";
}

void FormattingTest::plainNumberText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(AmountFormatting::plainNumberText(amount), text);
    QCOMPARE(text.toDouble(), amount);
}

// The helpers differ when no currency text can be made. Orders and shipping options fall back to
// the plain number, so they have a text even for a refused code; products and variants return
// nullopt and leave the choice to the caller.
void FormattingTest::priceHelpers()
{
    Order order;
    order.amountPaid = 25;
    QCOMPARE(order.formattedAmount(), "25.00");
    QCOMPARE(order.formattedAmount(QString("EUR")), "€25.00");
    QCOMPARE(order.formattedAmount(QString("us")), "25.0"); // the plain number when ICU gives nothing

    Product product;
    product.priceAmount = 19.99;
    QCOMPARE(product.formattedPrice(), std::nullopt); // no decimal fallback without a currency
    product.priceCurrency = "USD";
    QCOMPARE(product.formattedPrice(), QString("$19.99"));
    product.priceCurrency = "";
    QCOMPARE(product.formattedPrice(), QString("¤19.99"));
    product.priceAmount.reset();
    product.externalStorePriceAmount = "12.00";
    // The currency is still set, if empty, so the missing priceAmount alone causes this. The
    // external store's amount is not used in its place.
    QCOMPARE(product.formattedPrice(), std::nullopt);

    ProductVariant variant;
    QCOMPARE(variant.formattedPrice(QString("USD")), std::nullopt);
    // Zero is a price and is shown, unlike the unset price above.
    variant.price = 0;
    QCOMPARE(variant.formattedPrice(), QString("0.00"));
    QCOMPARE(variant.formattedPrice(QString("USD")), QString("$0.00"));
    QCOMPARE(variant.formattedPrice(QString("us")), std::nullopt);

    ShippingOption option;
    option.price = 12.5;
    QCOMPARE(option.formattedPrice(), "12.50");
    QCOMPARE(option.formattedPrice(QString("EUR")), "€12.50");
    QCOMPARE(option.formattedPrice(QString("us")), "12.5");
}

void FormattingTest::formattersFollowTheLocale()
{
    // Formatters are kept between calls; a changed default locale still
    // takes effect: the application's for dates (as the date fields take
    // it), ICU's for amounts.
    Order order;
    order.createdAt = "2024-05-01T09:30:00Z";
    // These first calls create the kept formatters in their US form. Without them the German
    // results below would not show that a formatter already in use gets replaced.
    QCOMPARE(order.formattedDate(), mayFirstMorning);
    QCOMPARE(AmountFormatting::format(1234.5, std::nullopt), optional<QString>("1,234.50"));
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    QVERIFY(U_SUCCESS(status));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // The German results are only stored here and compared after both defaults are back. QCOMPARE
    // leaves the function on failure and would otherwise leave de_DE in place for the tests that
    // follow.
    const optional<QString> german = AmountFormatting::format(1234.5, std::nullopt);
    const QString germanDate = order.formattedDate();
    icu::Locale::setDefault(before, status);
    QLocale::setDefault(QLocale::system());
    QCOMPARE(german, optional<QString>("1.234,50"));
    // Only the date part is compared; the form of the time after it is left open.
    QVERIFY2(germanDate.startsWith("01.05.2024"), qPrintable(germanDate));
    // Switching back must take effect too, so the US texts are checked a second time.
    QCOMPARE(order.formattedDate(), mayFirstMorning);
    QCOMPARE(AmountFormatting::format(1234.5, std::nullopt), optional<QString>("1,234.50"));
}

// Language and formats set apart, as desktop settings set them: every date
// shows in the locale of the formats (LC_ALL, LC_TIME, LANG), the one the date
// fields write in, whatever the language or ICU's own default.
void FormattingTest::datesFollowTheFormatsLocale_data()
{
    // The first three columns are values for LC_ALL, LC_TIME and LANG. An empty one stands for a
    // variable that is not set.
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateAndTime");
    // LC_TIME wins over LANG: the language is British, the date Polish. The next row swaps the
    // two.
    QTest::newRow("en_GB, formats pl_PL") << QByteArray() << QByteArray("pl_PL.UTF-8") << QByteArray("en_GB.UTF-8")
                                          << "30 kwi 2027" << "30 kwi 2027, 09:00";
    QTest::newRow("pl_PL, formats en_GB") << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("pl_PL.UTF-8")
                                          << "30 Apr 2027" << "30 Apr 2027, 09:00";
    // With all three set and all different, only LC_ALL may show in the result.
    QTest::newRow("LC_ALL over both") << QByteArray("de_DE.UTF-8") << QByteArray("pl_PL.UTF-8")
                                      << QByteArray("en_GB.UTF-8") << "30.04.2027" << "30.04.2027, 09:00";
    QTest::newRow("LANG alone") << QByteArray() << QByteArray() << QByteArray("fr_FR.UTF-8") << "30 avr. 2027"
                                << "30 avr. 2027, 09:00";
    QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C") << "Apr 30, 2027"
                       << QString::fromUtf8("Apr 30, 2027, 9:00\u202FAM");
}

void FormattingTest::datesFollowTheFormatsLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, lang);
    QList<QPair<QByteArray, QByteArray>> session;
    for (const auto &[name, value] : {std::pair("LC_ALL", all), std::pair("LC_TIME", time), std::pair("LANG", lang)}) {
        // An unset variable is left out of the list rather than passed on with an empty value.
        if (!value.isEmpty())
            session.append({name, value});
    }
    // Named so that it lives through all the checks below; a temporary would be destroyed at the
    // end of this statement.
    const LocaleEnvironment environment(session);
    // ICU's default locale follows the language, not the formats.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // es_CL appears in no row of the table, so a date that wrongly followed ICU's default would
    // not match the expected text.
    icu::Locale::setDefault(icu::Locale("es_CL"), status);
    // QTEST leaves the function on a mismatch, so the restore sits in a guard that runs on every
    // return. It has its own status because ICU functions do nothing when handed one that already
    // holds an error. The reference to before stays valid, as the guard is destroyed first.
    const auto restore = qScopeGuard([&before] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(before, status);
    });
    // 16:00 UTC is 09:00 in Los Angeles.
    Post post;
    post.publishDate = "2027-04-30T16:00:00Z";
    // QTEST compares with the named column of the current row, so the expected texts need no
    // QFETCH.
    QTEST(post.formattedPublishDate(), "date");
    QTEST(DateFormatting::displayDate(post.publishDate), "date");
    QTEST(formatDisplayDate(post.publishDate), "dateAndTime");
    Order order;
    order.createdAt = "2027-04-30T16:00:00.250Z";
    QTEST(order.formattedDate(), "dateAndTime");
}

// Counts are in characters as a reader sees them, not in UTF-16 units or code points. firstTwo is
// the text up to the end of the second such character, or the whole text if it has no more than
// two.
void FormattingTest::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("firstTwo");
    QTest::newRow("empty") << QString() << qsizetype(0) << QString();
    QTest::newRow("ascii") << QString("abc") << qsizetype(3) << QString("ab");
    // Each flag is a pair of regional indicators: six code points and twelve UTF-16 units make
    // three characters, and the first two take four code points.
    QTest::newRow("flags") << QString::fromUtf8("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5") << qsizetype(3)
                           << QString::fromUtf8("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA");
    QTest::newRow("combining accent") << QString::fromUtf8("e\u0301te\u0301") << qsizetype(3) << QString::fromUtf8("e\u0301t");
    // Zero-width joiners tie the three people into one character. With the exclamation mark the
    // text has nine UTF-16 units but counts as two.
    QTest::newRow("family emoji") << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467!") << qsizetype(2)
                                  << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    QTest::newRow("skin tone") << QString::fromUtf8("\U0001F44B\U0001F3FDx") << qsizetype(2) << QString::fromUtf8("\U0001F44B\U0001F3FDx");
    // Leading consonant, vowel and trailing consonant join into one syllable, so only the letter
    // after them adds to the count.
    QTest::newRow("hangul jamo") << QString::fromUtf8("\u1100\u1161\u11A8a") << qsizetype(2) << QString::fromUtf8("\u1100\u1161\u11A8a");
    QTest::newRow("crlf") << QString("\r\nx") << qsizetype(2) << QString("\r\nx");
    // CR and LF stay together as one character, so four units count as three and the cut falls
    // after the line feed, not between the two.
    QTest::newRow("crlf after a letter") << QString("a\r\nb") << qsizetype(3) << QString("a\r\n");
    // A cut after two UTF-16 units would give "ae" and lose the accent that belongs to the second
    // character.
    QTest::newRow("accent after the cut") << QString::fromUtf8("ae\u0301x") << qsizetype(3) << QString::fromUtf8("ae\u0301");
    QTest::newRow("latin and a line feed") << QString::fromUtf8("\u00e9\nb") << qsizetype(3) << QString::fromUtf8("\u00e9\n");
}

void FormattingTest::graphemes()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(Graphemes::count(text), count);
    QCOMPARE(Graphemes::prefix(text, 2), firstTwo);
    // Asking for more characters than the text has returns it whole, and asking for none returns
    // an empty string.
    QCOMPARE(Graphemes::prefix(text, 100), text);
    QCOMPARE(Graphemes::prefix(text, 0), QString());
}

QTEST_GUILESS_MAIN(FormattingTest)
#include "tst_formatting.moc"
