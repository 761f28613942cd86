// The rules of the product lists that need no backend: which products the
// search and the filters keep, which badges a row shows, and which tags the
// filter panel offers.
#include "models/DocumentLock.h"
#include "platform/Theme.h"
#include "views/products/ProductFilterPopover.h"
#include "views/products/ProductListQueries.h"
#include "views/products/ProductListRow.h"

#include <QPalette>
#include <QTest>

using Filters = ProductListQueries::Filters;
using Style = ProductListRow::Style;

// The badges table has a Style column, and QtTest stores and fetches its cells by meta-type, so
// the type is declared to that system here.
Q_DECLARE_METATYPE(Style)

namespace {

// Builds the smallest product the rules can work on, so that a test sets just the fields it is
// about. Leaving out the stock gives a product with no stock value, which is a different input
// from a stock of 0.
Product product(qint64 id, const QString &title, std::optional<qint64> stock = std::nullopt)
{
    Product product;
    product.id = id;
    product.title = title;
    product.productType = QStringLiteral("physical");
    product.stock = stock;
    return product;
}

// Flattens the badges into strings, so that one comparison covers their kind, their text and their
// order. A count badge gets a prefix to tell it from plain text: a count of 3 becomes "tags:3".
// The editing badge becomes a fixed word, so its own text is not compared.
QStringList texts(const QList<ProductListRow::BadgeItem> &badges)
{
    QStringList out;
    for (const ProductListRow::BadgeItem &badge : badges) {
        // There is no default case: a kind without a case here would add nothing, and the list
        // would come out one entry short.
        switch (badge.kind) {
        case ProductListRow::BadgeItem::Kind::Text:
            out.append(badge.text);
            break;
        case ProductListRow::BadgeItem::Kind::Tags:
            out.append(QStringLiteral("tags:") + badge.text);
            break;
        case ProductListRow::BadgeItem::Kind::Editing:
            out.append(QStringLiteral("editing"));
            break;
        }
    }
    return out;
}

// Keeps the order of the list, so comparing the ids also checks the order of the tags.
QList<qint64> ids(const QList<Tag> &tags)
{
    QList<qint64> out;
    for (const Tag &tag : tags)
        out.append(tag.id);
    return out;
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot it is named after, which then runs once per row.
class ProductListRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        // Title "Rye Loaf", short description "Dark and dense", no description.
        QTest::newRow("title in capitals") << QStringLiteral("rye loaf") << true;
        QTest::newRow("short description alone") << QStringLiteral("dense") << true;
        // "Rye Loaf" and "Dark and dense" both contain a space, so a lone space is a real search
        // text and not an empty one.
        QTest::newRow("space inside a text") << QStringLiteral(" ") << true;
        // The short description ends in "dense" with nothing after it, so the extra space has to
        // prevent the match.
        QTest::newRow("trailing space not trimmed") << QStringLiteral("dense ") << false;
        // The title has a space where the slug has a hyphen, so this text occurs in the slug
        // alone.
        QTest::newRow("slug is not searched") << QStringLiteral("rye-loaf") << false;
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);
        Product rye = product(1, QStringLiteral("Rye Loaf"));
        rye.slug = QStringLiteral("rye-loaf");
        rye.shortDescription = QStringLiteral("Dark and dense");
        // The search text is lowercased here, before the call, while the product keeps its
        // capitals. "rye loaf" must still find "Rye Loaf", so matches() has to ignore the case of
        // the product's own texts.
        QCOMPARE(ProductListQueries::matches(rye, search.toLower()), found);
    }

    // The same product is asked twice. Without a description the search just finds nothing; once
    // "A SWEET bun" is set, the lowercase word finds it, so case is ignored in this field too.
    void searchReadsTheDescriptionOnlyWhenPresent()
    {
        Product plain = product(1, QStringLiteral("Bun"));
        QVERIFY(!ProductListQueries::matches(plain, QStringLiteral("sweet")));
        plain.description = QStringLiteral("A SWEET bun");
        QVERIFY(ProductListQueries::matches(plain, QStringLiteral("sweet")));
    }

    void filters_data()
    {
        // The column is optional because a missing stock and a stock of 0 are separate inputs,
        // even though the in-stock filter hides both.
        QTest::addColumn<std::optional<qint64>>("stock");
        QTest::addColumn<QList<qint64>>("links");
        QTest::addColumn<bool>("inStockOnly");
        QTest::addColumn<QList<qint64>>("chosenTags");
        QTest::addColumn<bool>("kept");
        const QList<qint64> none;
        QTest::newRow("no filters keep all") << std::optional<qint64>() << none << false << none << true;
        QTest::newRow("stock 5 in stock") << std::optional<qint64>(5) << none << true << none << true;
        QTest::newRow("stock 0 hidden") << std::optional<qint64>(0) << none << true << none << false;
        QTest::newRow("negative stock hidden") << std::optional<qint64>(-2) << none << true << none << false;
        QTest::newRow("no stock value hidden") << std::optional<qint64>() << none << true << none << false;
        // One tag in common is enough: the product has 5, the filter asks for 2 or 5.
        QTest::newRow("one shared tag") << std::optional<qint64>() << QList<qint64>{5} << false << QList<qint64>{2, 5}
                                        << true;
        QTest::newRow("other tag only") << std::optional<qint64>() << QList<qint64>{3} << false
                                        << QList<qint64>{2, 5} << false;
        QTest::newRow("no tag links") << std::optional<qint64>() << none << false << QList<qint64>{2} << false;
        // Tag 2 matches, but the stock of 0 fails the other filter, so the product goes: the two
        // kinds of filter are joined by "and", the chosen tags among themselves by "or".
        QTest::newRow("both must hold") << std::optional<qint64>(0) << QList<qint64>{2} << true << QList<qint64>{2}
                                        << false;
    }

    void filters()
    {
        QFETCH(std::optional<qint64>, stock);
        QFETCH(QList<qint64>, links);
        QFETCH(bool, inStockOnly);
        QFETCH(QList<qint64>, chosenTags);
        QFETCH(bool, kept);
        QHash<qint64, QSet<qint64>> productTagIds;
        // A product without links gets no entry at all, not an empty set, so the rows without
        // links also check the lookup of an id that is absent from the hash. The key 7 is the id
        // of the product built below.
        if (!links.isEmpty())
            productTagIds.insert(7, QSet<qint64>(links.begin(), links.end()));
        const Filters filters{inStockOnly, QSet<qint64>(chosenTags.begin(), chosenTags.end())};
        QCOMPARE(ProductListQueries::passes(product(7, QStringLiteral("Loaf"), stock), filters, productTagIds), kept);
        // The filters count as active as soon as either part is set, whether or not this product
        // passes them.
        QCOMPARE(filters.isActive(), inStockOnly || !chosenTags.isEmpty());
    }

    void badges_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<bool>>("draft");
        QTest::addColumn<bool>("enableStock");
        QTest::addColumn<std::optional<qint64>>("stock");
        QTest::addColumn<qint64>("tagCount");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("expected");
        // QtTest accepts a cell only if its type is exactly that of the column. That is why these
        // constants are typed optionals and the counts below are written as qint64(0).
        const std::optional<bool> notDraft(false);
        const std::optional<qint64> noStock;
        QTest::newRow("plain product: no badge line") << Style::List << "physical" << notDraft << false << noStock
                                                      << qint64(0) << false << QStringList();
        // With stock switched on, a missing value reads the same as 0.
        QTest::newRow("absent stock is sold out") << Style::List << "physical" << notDraft << true << noStock
                                                  << qint64(0) << false << QStringList{"Sold out"};
        QTest::newRow("zero stock is sold out") << Style::List << "physical" << notDraft << true
                                                << std::optional<qint64>(0) << qint64(0) << false
                                                << QStringList{"Sold out"};
        // Only zero and a missing value read as sold out. A stock of -2 is shown as a number,
        // although the in-stock filter above hides such a product.
        QTest::newRow("negative stock") << Style::List << "physical" << notDraft << true << std::optional<qint64>(-2)
                                        << qint64(0) << false << QStringList{"-2 in stock"};
        // Fixes the order from left to right: draft, stock, tag count, editing.
        QTest::newRow("everything, in order") << Style::List << "physical" << std::optional<bool>(true) << true
                                              << std::optional<qint64>(3) << qint64(3) << true
                                              << QStringList{"Draft", "3 in stock", "tags:3", "editing"};
        // The product has a stock of 3, but enableStock decides whether it is shown; the tag count
        // does not depend on it.
        QTest::newRow("stock off hides the stock") << Style::List << "physical" << notDraft << false
                                                   << std::optional<qint64>(3) << qint64(1) << false
                                                   << QStringList{"tags:1"};
        // The Catalogue style puts a badge for the product type in front of the others; the List
        // rows above have none.
        QTest::newRow("screen: digital") << Style::Catalogue << "digital" << notDraft << false << noStock << qint64(0)
                                         << false << QStringList{"Digital"};
        // The type is compared with its case: just "digital" gives the digital badge here, while
        // "Digital" and the empty type of the next row fall back to physical.
        QTest::newRow("screen: capital Digital is physical") << Style::Catalogue << "Digital" << notDraft << false
                                                             << noStock << qint64(0) << false
                                                             << QStringList{"Physical"};
        QTest::newRow("screen: empty type is physical") << Style::Catalogue << "" << std::optional<bool>(true) << false
                                                        << noStock << qint64(0) << false
                                                        << QStringList{"Physical", "Draft"};
    }

    void badges()
    {
        QFETCH(Style, style);
        QFETCH(QString, type);
        QFETCH(std::optional<bool>, draft);
        QFETCH(bool, enableStock);
        QFETCH(std::optional<qint64>, stock);
        QFETCH(qint64, tagCount);
        QFETCH(bool, locked);
        QFETCH(QStringList, expected);
        ProductListRow row;
        row.product = product(1, QStringLiteral("Loaf"), stock);
        row.product.productType = type;
        row.product.draft = draft;
        row.enableStock = enableStock;
        row.tagCount = tagCount;
        row.style = style;
        // A default lock is enough: the badge depends on a lock being present, not on what it
        // holds.
        if (locked)
            row.lock = DocumentLock{};
        // One palette serves both the badges and the expected colours below, so the two can be
        // compared exactly.
        const QPalette palette;
        const QList<ProductListRow::BadgeItem> badges = row.badges(palette);
        QCOMPARE(texts(badges), expected);
        // Sold out is red, a stock number green, whatever its sign.
        for (const ProductListRow::BadgeItem &badge : badges) {
            if (badge.text == u"Sold out")
                QCOMPARE(badge.color, Theme::red(palette));
            else if (badge.text.endsWith(u" in stock"))
                QCOMPARE(badge.color, Theme::green(palette));
        }
        // The badge line takes room only when it has badges.
        int badgesHeight = 0;
        // The height comes back through the last argument; the returned rectangles are not needed
        // here. An empty badge list must give no height, or plain rows would reserve an empty
        // line.
        ProductListRow::placeBadges(badges, style, 240, &badgesHeight);
        QCOMPARE(badgesHeight > 0, !expected.isEmpty());
    }

    void screenRowsWrapTheirBadges()
    {
        ProductListRow row;
        row.product = product(1, QStringLiteral("Loaf"), 12345);
        row.product.draft = true;
        row.enableStock = true;
        row.tagCount = 12;
        row.lock = DocumentLock{};
        // The badges are built once and the same list is placed three times, so a difference in
        // height can come only from the style and the width passed in.
        const QList<ProductListRow::BadgeItem> badges = row.badges(QPalette());
        int oneLine = 0;
        int wrapped = 0;
        int listLine = 0;
        // A width of 1000 is meant to hold all the badges side by side, which gives the height of
        // a single line to compare with.
        ProductListRow::placeBadges(badges, Style::Catalogue, 1000, &oneLine);
        const QList<QRect> places = ProductListRow::placeBadges(badges, Style::Catalogue, 80, &wrapped);
        ProductListRow::placeBadges(badges, Style::List, 80, &listLine);
        QVERIFY2(wrapped > oneLine, qPrintable(QStringLiteral("%1 <= %2").arg(wrapped).arg(oneLine)));
        // The List style does not wrap: at a width of 80 it is still one line high.
        QCOMPARE(listLine, oneLine);
        // A badge either starts a line or ends inside the width. The first case allows a single
        // badge wider than 80, which no wrapping could make fit. QRect::right() is left + width -
        // 1, so a badge 60 wide at 20 ends at 79 and still fits.
        for (const QRect &place : places)
            QVERIFY(place.left() == 0 || place.right() < 80);
    }

    // The expected ids are places in the name list of tagSearch(), counted from 1: Bread 1, Café
    // 2, Cafe 3, Field trips 4.
    void tagSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("empty keeps all in order") << QString() << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("capitals find small letters") << QStringLiteral("BREAD") << QList<qint64>{1};
        // Accents are kept apart, so "cafe" finds 3 and not 2.
        QTest::newRow("plain letter misses the accented one") << QStringLiteral("cafe") << QList<qint64>{3};
        // Ignoring case has to work beyond ASCII as well: É must find é.
        QTest::newRow("accent in capitals") << QStringLiteral("CAFÉ") << QList<qint64>{2};
        QTest::newRow("spaces are not trimmed") << QStringLiteral(" ") << QList<qint64>{4};
        QTest::newRow("nothing matches") << QStringLiteral("zz") << QList<qint64>{};
    }

    void tagSearch()
    {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, expected);
        QList<Tag> tags;
        const QStringList names{QStringLiteral("Bread"), QStringLiteral("Café"), QStringLiteral("Cafe"),
                                QStringLiteral("Field trips")};
        for (qsizetype index = 0; index < names.size(); ++index) {
            Tag tag;
            tag.id = index + 1;
            tag.tagName = names.at(index);
            tags.append(tag);
        }
        // The search text goes in as typed, capitals included, unlike the product search, where
        // the test lowercases it first. The check after this one passes the ids as 4, 2, 99 and
        // expects 2, 4: the chips follow the order of the tag list, not that of the chosen ids.
        QCOMPARE(ids(ProductFilterPopover::filteredTags(tags, search)), expected);
        // A chosen id that no tag carries has no chip.
        QCOMPARE(ids(ProductFilterPopover::selectedTags(tags, {4, 2, 99})), (QList<qint64>{2, 4}));
    }
};

// This main creates an application object before the tests run, so the palette work has one. The
// moc file is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(ProductListRulesTest)
#include "tst_productlistrules.moc"
