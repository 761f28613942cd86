// Rows described for measuring leave their dates and amounts unformatted (and
// product rows are measured without being built); the heights they give must
// be those of the rows painted, or a list would be laid out with rows
// overlapping or gaps between them.
#include "backend/BackendClient.h"
#include "models/BackendConfig.h"
#include "views/events/EventListView.h"
#include "views/orders/OrderRelations.h"
#include "views/podcast/PodcastEpisodeListView.h"
#include "views/products/ProductListRow.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QtTest>

namespace {

// Shared by all the tests, as a row's height may change with the width its texts get; productRows
// adds more to a copy.
const QList<int> widths{90, 200, 600};

// An absent date (nullopt) and an empty one (a set, empty string) stay distinct here, and
// eventRows tries both.
Event eventOf(std::optional<QString> start, std::optional<QString> end, std::optional<QString> description = {})
{
    Event event;
    event.title = QStringLiteral("Spring bread morning");
    event.startDate = std::move(start);
    event.endDate = std::move(end);
    event.description = std::move(description);
    return event;
}

// Leaves draft, stock and description at their defaults; productRows_data sets them on a copy
// where a case needs them.
Product productOf(std::optional<QString> shortDescription, std::optional<double> price,
                  std::optional<QString> currency)
{
    Product product;
    product.id = 7;
    product.title = QStringLiteral("Sourdough starter kit");
    product.productType = QStringLiteral("digital");
    product.shortDescription = std::move(shortDescription);
    product.priceAmount = price;
    product.priceCurrency = std::move(currency);
    return product;
}

// A lock held by someone of that first name.
DocumentLock lockHeldBy(const QString &firstName)
{
    // The user is optional and has to be given a value before its first name can be written
    // through the arrow.
    DocumentLock lock;
    lock.lockedByUser = DocumentLockUser{};
    lock.lockedByUser->firstName = firstName;
    return lock;
}

// A media row a list row shows as its picture.
Media rowPicture()
{
    Media picture;
    picture.id = 3;
    picture.filename = QStringLiteral("4/rye.jpg");
    return picture;
}

} // namespace

// Each test gets a row's height by two routes, or for many rows of one shape, and compares them at
// several widths. QCOMPARE returns from the test function at the first mismatch, so the later
// combinations of that data row are then not tried.
class RowMeasureTest : public QObject
{
    Q_OBJECT

private slots:
    // The start comes absent, empty, unreadable and valid, because measuring skips the formatting
    // and must still reach the painted height in each case. The end is tried with a valid start
    // and with an empty one.
    void eventRows_data()
    {
        QTest::addColumn<Event>("event");
        const QString start = QStringLiteral("2024-05-01T09:30:00Z");
        const QString end = QStringLiteral("2024-05-01T12:00:00Z");
        QTest::newRow("undated") << eventOf(std::nullopt, std::nullopt);
        QTest::newRow("start") << eventOf(start, std::nullopt);
        QTest::newRow("start and end") << eventOf(start, end, QStringLiteral("Bring an apron."));
        QTest::newRow("unreadable start") << eventOf(QStringLiteral("soon"), std::nullopt);
        QTest::newRow("empty start") << eventOf(QString(), std::nullopt);
        QTest::newRow("empty start with an end") << eventOf(QString(), end);
        // 21 characters repeated 8 times make 168, more text than the one short sentence two cases
        // above.
        QTest::newRow("long description") << eventOf(start, end, QStringLiteral("A morning of baking. ").repeated(8));
    }
    void eventRows()
    {
        QFETCH(Event, event);
        for (const ListPresentation presentation : {ListPresentation::HomeColumn, ListPresentation::Screen}) {
            const TextRow painted = EventListView::row(event, false, std::nullopt, presentation);
            // Differs from the painted row in the last argument alone, so a mismatch can only come
            // from what measuring leaves out.
            const TextRow measured = EventListView::row(event, false, std::nullopt, presentation, RowUse::Measuring);
            for (const int width : widths)
                QCOMPARE(measured.height(width), painted.height(width));
        }
    }

    void episodeRows_data()
    {
        QTest::addColumn<QString>("publishDate");
        QTest::newRow("dated") << QStringLiteral("2024-05-01T09:30:00Z");
        QTest::newRow("unreadable") << QStringLiteral("someday");
        QTest::newRow("empty") << QString();
    }
    // For each date, 2 draft states, 2 pictures, 2 locks and 3 widths make 24 comparisons.
    void episodeRows()
    {
        QFETCH(QString, publishDate);
        PodcastEpisode episode;
        episode.title = QStringLiteral("Episode about rye");
        episode.episodeNumber = 12;
        episode.publishDate = publishDate;
        // With and without a picture, a lock and the draft badge.
        const Media picture = rowPicture();
        const DocumentLock lock = lockHeldBy(QStringLiteral("Ada"));
        for (const bool draft : {false, true}) {
            episode.draft = draft;
            for (const std::optional<Media> &media : {std::optional<Media>(), std::optional<Media>(picture)}) {
                for (const std::optional<DocumentLock> &held : {std::optional<DocumentLock>(), std::optional(lock)}) {
                    const TextRow painted = PodcastEpisodeListView::row(episode, held, false, media);
                    const TextRow measured = PodcastEpisodeListView::row(episode, held, false, media, RowUse::Measuring);
                    for (const int width : widths)
                        QCOMPARE(measured.height(width), painted.height(width));
                }
            }
        }
    }

    // Episode rows are measured once per shape: rows of one shape must have
    // one height, whatever their titles, numbers and pictures; at a large font
    // too, where the texts and not the picture decide it.
    void episodeShapes_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("application font") << 0;
        QTest::newRow("large font") << 26;
    }
    // Builds 48 episodes (2 titles, 3 dates, 2 draft states, 2 locks, 2 pictures) and takes the
    // first height seen for a shape at a width as the one that all later rows of that shape must
    // match there.
    void episodeShapes()
    {
        QFETCH(int, pointSize);
        const QFont applicationFont = QApplication::font();
        QFont font = applicationFont;
        // Zero stands for keeping the application's own font size.
        if (pointSize > 0)
            font.setPointSize(pointSize);
        // Set before the first row is built, so that all the heights compared in this run come
        // from the same font.
        QApplication::setFont(font);
        // QCOMPARE leaves the function early when it fails; the guard puts the font back on that
        // path too, or the tests after this one would run with the large font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(applicationFont); });
        const QList<QString> titles{QStringLiteral("Rye"),
                                    QStringLiteral("A very long title about rye bread and its starters, told slowly "
                                                   "over many words that will not fit on one line of any list")};
        const QList<QString> dates{QString(), QStringLiteral("2024-05-01T09:30:00Z"), QStringLiteral("someday")};
        const DocumentLock lock = lockHeldBy(QStringLiteral("Ada"));
        const Media picture = rowPicture();
        // Keyed by shape and width together, since a shape promises one height only at a given
        // width.
        QHash<std::pair<int, int>, int> heightOfShape;
        for (const QString &title : titles) {
            for (const QString &date : dates) {
                for (const bool draft : {false, true}) {
                    for (const std::optional<DocumentLock> &held : {std::optional<DocumentLock>(), std::optional(lock)}) {
                        for (const std::optional<Media> &media : {std::optional<Media>(), std::optional(picture)}) {
                            PodcastEpisode episode;
                            episode.title = title;
                            // Ties the number to the title's length so that both vary at once: 3
                            // characters give 3000, 121 give 121000. Neither may move the height
                            // within a shape.
                            episode.episodeNumber = title.size() * 1000;
                            episode.publishDate = date;
                            episode.draft = draft;
                            // The shape is worked out from the episode and whether a lock is held.
                            // The picture is not passed in, so rows with and without one share a
                            // shape and must come out equally high.
                            const int shape = PodcastEpisodeListView::rowShape(episode, held.has_value());
                            for (const int width : widths) {
                                const int height = PodcastEpisodeListView::row(episode, held, false, media).height(width);
                                const auto known = heightOfShape.constFind({shape, width});
                                if (known != heightOfShape.cend())
                                    QCOMPARE(height, *known);
                                // For a known key this writes the same value again, as a differing
                                // height has already left the function at the comparison above.
                                heightOfShape.insert({shape, width}, height);
                            }
                        }
                    }
                }
            }
        }
    }

    // The unreadable date is a set string that is no timestamp, so it takes neither the path of a
    // valid date nor that of an empty one.
    void orderRows_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<std::optional<QString>>("customerEmail");
        QTest::newRow("dated, with a customer") << QStringLiteral("2024-05-01T09:30:00Z")
                                                << std::optional<QString>(QStringLiteral("ann@example.com"));
        QTest::newRow("undated, no customer") << QString() << std::optional<QString>();
        QTest::newRow("unreadable date") << QStringLiteral("yesterday") << std::optional<QString>();
    }
    void orderRows()
    {
        QFETCH(QString, createdAt);
        QFETCH(std::optional<QString>, customerEmail);
        Order order;
        order.createdAt = createdAt;
        // Has a fraction and passes a thousand, so the painted row has a real amount to format
        // while the measured one leaves it out.
        order.amountPaid = 1234.5;
        order.customerEmail = customerEmail;
        const OrderRelations relations([]() -> BackendClient & { return backendClient(); });
        const TextRow painted = relations.row(order, false);
        const TextRow measured = relations.row(order, false, RowUse::Measuring);
        for (const int width : widths)
            QCOMPARE(measured.height(width), painted.height(width));
    }

    // The cases vary what can change a product row's height: the preview's length, script and line
    // breaks, and whether amount and currency are both there and usable.
    void productRows_data()
    {
        QTest::addColumn<Product>("product");
        const QString usd = QStringLiteral("USD");
        const QString shortText = QStringLiteral("Rye and wheat.");
        const QString longText = QStringLiteral("A jar of lively starter, flour for a week of feeding and a card of "
                                                "instructions for the first loaf.");
        QTest::newRow("short preview, price") << productOf(shortText, 12.5, usd);
        QTest::newRow("long preview, no price") << productOf(longText, std::nullopt, std::nullopt);
        QTest::newRow("preview with a line break") << productOf(QStringLiteral("Rye\nwheat"), 3.0, usd);
        QTest::newRow("no preview: the description's") << productOf(std::nullopt, 3.0, usd);
        QTest::newRow("non-Latin preview") << productOf(QStringLiteral("Закваска и мука на неделю, с рецептом"), 4.0, usd);
        QTest::newRow("amount without a currency") << productOf(shortText, 12.5, std::nullopt);
        QTest::newRow("currency without an amount") << productOf(shortText, std::nullopt, usd);
        // Two letters, where ISO 4217 currency codes have three. The next case repeats the refused
        // code with another amount, so the outcome is checked for more than a single price.
        QTest::newRow("currency refused") << productOf(shortText, 12.5, QStringLiteral("US"));
        QTest::newRow("currency refused, other amount") << productOf(shortText, 99.0, QStringLiteral("US"));
        // The optional amount is set here but holds NaN, so a check for presence alone does not
        // tell it from a real price.
        QTest::newRow("amount not a number") << productOf(shortText, std::nan(""), usd);
        Product physicalDraft = productOf(longText, 7.0, QStringLiteral("EUR"));
        physicalDraft.productType = QStringLiteral("physical");
        physicalDraft.draft = true;
        // Zero is a stock that was set, unlike the default that productOf leaves.
        physicalDraft.stock = 0;
        QTest::newRow("physical draft, sold out") << physicalDraft;
        Product stocked = productOf(shortText, 7.0, usd);
        stocked.stock = 12345;
        stocked.description = QStringLiteral("Baked fresh.");
        QTest::newRow("in stock") << stocked;
    }
    // Compares the static measuredHeight, which is given plain values, with the height of a
    // ProductListRow filled with the same ones. Each product goes through 2 styles, 2 stock
    // settings, 4 tag counts, 2 lock states and 8 widths, 256 comparisons.
    void productRows()
    {
        QFETCH(Product, product);
        const DocumentLock lock = lockHeldBy(QStringLiteral("Ann"));
        // Widths around the preview's own, where summing letters cannot decide.
        const int previewWidth =
            QFontMetrics(Theme::font(Theme::TextStyle::Subheadline)).horizontalAdvance(product.previewText());
        // The row width at which the preview, set on one line beside the thumbnail, just fits. If
        // the three parts add up to 240, the widths tried are 239, 240 and 241: one pixel short,
        // an exact fit and one to spare. An estimate that is off by a pixel shows up here.
        const int besidePreview = ProductListRow::thumbnailSide + ProductListRow::thumbnailSpacing + previewWidth;
        // A copy, because the shared list is const and the added widths depend on this product's
        // preview.
        QList<int> rowWidths = widths;
        rowWidths << besidePreview - 1 << besidePreview << besidePreview + 1 << 130 << 160;
        for (const ProductListRow::Style style : {ProductListRow::Style::List, ProductListRow::Style::Catalogue}) {
            for (const bool enableStock : {false, true}) {
                // No tags, then counts of one, five and thirteen digits, so the count's text grows
                // from case to case. The last, 1099511627776, does not fit in 32 bits, which is
                // why the 1 is made a qint64 before the shift.
                for (const qint64 tagCount : {qint64(0), qint64(4), qint64(12000), qint64(1) << 40}) {
                    for (const bool locked : {false, true}) {
                        ProductListRow painted;
                        painted.product = product;
                        painted.style = style;
                        painted.enableStock = enableStock;
                        painted.tagCount = tagCount;
                        // Only the painted row gets the lock itself. Measuring is told merely that
                        // there is one, so the holder's name must not affect the height.
                        if (locked)
                            painted.lock = lock;
                        // as_const makes the loop use the const iterators; the non-const ones of a
                        // QList may detach it.
                        for (const int width : std::as_const(rowWidths)) {
                            QCOMPARE(ProductListRow::measuredHeight(product, style, enableStock, tagCount, locked, width),
                                     painted.height(width));
                        }
                    }
                }
            }
        }
    }
};

// Creates the QApplication before any test runs, which the fonts and font metrics used above need.
QTEST_MAIN(RowMeasureTest)
#include "tst_rowmeasure.moc"
