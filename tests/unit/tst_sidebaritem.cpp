/*
 * Checks which sidebar sections a website's flags bring up, in what order, and how sections turn
 * into their texts and back. The tests build a website from flag letters, ask SidebarItems for the
 * visible sections and compare their raw values as a list, so order and duplicates count too.
 * Users is in every expected list, whatever the flags.
 */
#include "models/Website.h"
#include "support/TestWebsites.h"
#include "views/home/SidebarItem.h"

#include <QTest>

namespace {

// Keeps the order of the items, and lets a failed comparison show readable texts instead of enum
// numbers.
QStringList titles(const QList<SidebarItem> &items)
{
    QStringList result;
    for (SidebarItem item : items)
        result.append(SidebarItems::rawValue(item));
    return result;
}

} // namespace

class TestSidebarItem : public QObject
{
    Q_OBJECT
private slots:
    void visibleSectionsFollowTheFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("offAsFalse");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Podcast Episodes", "Posts", "Testimonials", "Tags", "Products", "Product Variants",
                              "Shipping Options", "Orders", "Events", "Media", "Users"};
        QTest::newRow("no flags") << "" << false << QStringList{"Users"};
        QTest::newRow("all flags false") << "" << true << QStringList{"Users"};
        // Variants do not bring Products with them, and in the next row Products brings Shipping
        // Options and Orders but not Product Variants.
        QTest::newRow("variants alone") << "V" << true << QStringList{"Product Variants", "Users"};
        QTest::newRow("products alone") << "R" << false
                                        << QStringList{"Products", "Shipping Options", "Orders", "Users"};
        QTest::newRow("media alone") << "M" << false << QStringList{"Media", "Users"};
        QTest::newRow("every flag") << "PpTtRVEM" << false << all;
        // The letters name Media, Events and Posts in that order, while the result follows the
        // order of the full list above.
        QTest::newRow("order is the sidebar's, not the flags'") << "MEp" << false
                                                                << QStringList{"Posts", "Events", "Media", "Users"};
    }

    void visibleSectionsFollowTheFlags()
    {
        QFETCH(QString, flags);
        QFETCH(bool, offAsFalse);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(SidebarItems::visible(TestWebsites::withFlags(flags, offAsFalse))), expected);
    }

    void otherFlagsDoNotShowSections()
    {
        // Starts with no flag letters and then turns on seven flags that have no section of their
        // own, so Users must remain alone.
        Website website = TestWebsites::withFlags({});
        website.enableAds = website.enableNewsletter = website.enablePages = website.enableVideos = true;
        website.enableStock = website.enableProductGalleries = website.enableProductAssets = true;
        QCOMPARE(titles(SidebarItems::visible(website)), QStringList{"Users"});
    }

    void rawValuesAndIcons()
    {
        const QList<SidebarItem> all = SidebarItems::all();
        // The extra parentheses are needed: without them the preprocessor would split the braced
        // list at its commas into further macro arguments.
        QCOMPARE(titles(all), (QStringList{"Podcast Episodes", "Posts", "Testimonials", "Tags", "Products",
                                           "Product Variants", "Shipping Options", "Orders", "Events", "Media",
                                           "Users"}));
        QCOMPARE(SidebarItems::icon(SidebarItem::ProductVariants), QStringLiteral("square.stack.3d.up"));
        QCOMPARE(SidebarItems::icon(SidebarItem::Users), QStringLiteral("person.2.fill"));
        // The round trip covers the whole list, so a new section whose text cannot be read back
        // fails here.
        for (SidebarItem item : all)
            QCOMPARE(SidebarItems::fromRawValue(SidebarItems::rawValue(item)), std::optional<SidebarItem>(item));
    }

    void fromRawValueIsExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact") << "Posts" << true;
        QTest::newRow("lower case") << "posts" << false;
        QTest::newRow("trailing blank") << "Posts " << false;
        QTest::newRow("two words") << "Shipping Options" << true;
        QTest::newRow("empty") << "" << false;
    }

    void fromRawValueIsExact()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        // Tells just found from not found; that a text leads to the right item is checked by the
        // round trip in rawValuesAndIcons.
        QCOMPARE(SidebarItems::fromRawValue(text).has_value(), found);
    }
};

QTEST_APPLESS_MAIN(TestSidebarItem)
#include "tst_sidebaritem.moc"
