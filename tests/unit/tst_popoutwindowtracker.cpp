/*
 * Checks the set of items that are open in windows of their own, kept as keys made of the item
 * type, a colon and the id. Opening adds the key and closing removes it, and each such call sends
 * openPopoutItemsChanged with the resulting set, even when the set stays the same. It holds no
 * count of windows per item, so a single close is enough to drop a key. Item types can be given as
 * text or as ItemType, and both lead to the same form of key.
 */
#include "services/PopoutWindowTracker.h"

#include <QSignalSpy>
#include <QTest>

class TestPopoutWindowTracker : public QObject
{
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<qint64>("itemId");
        QTest::addColumn<QString>("key");
        QTest::newRow("post") << QStringLiteral("post") << qint64(42) << QStringLiteral("post:42");
        QTest::newRow("podcast episode") << QStringLiteral("podcastEpisode") << qint64(7)
                                         << QStringLiteral("podcastEpisode:7");
        QTest::newRow("negative") << QStringLiteral("tag") << qint64(-3) << QStringLiteral("tag:-3");
        // This id is 2 to the 53rd plus 1, which a double cannot hold; a detour through one would
        // end the key in 992.
        QTest::newRow("64-bit") << QStringLiteral("productVariant") << qint64(9007199254740993)
                                << QStringLiteral("productVariant:9007199254740993");
    }

    void keys()
    {
        QFETCH(QString, itemType);
        QFETCH(qint64, itemId);
        QFETCH(QString, key);
        QCOMPARE(PopoutWindowTracker::popoutKey(itemType, itemId), key);
    }

    void itemTypesGiveTheirRawValues()
    {
        QCOMPARE(PopoutWindowTracker::popoutKey(ItemType::PodcastEpisode, 7), QStringLiteral("podcastEpisode:7"));
        QCOMPARE(PopoutWindowTracker::popoutKey(ItemType::ShippingOption, 12), QStringLiteral("shippingOption:12"));
        PopoutWindowTracker tracker;
        tracker.markOpen(ItemType::Tag, 3);
        QVERIFY(tracker.isOpen(ItemType::Tag, 3));
        QVERIFY(!tracker.isOpen(ItemType::Post, 3));
        tracker.markClosed(ItemType::Tag, 3);
        QVERIFY(tracker.openPopoutItems().isEmpty());
    }

    void openAndCloseKeepOneKeyPerItem()
    {
        PopoutWindowTracker tracker;
        QVERIFY(tracker.openPopoutItems().isEmpty());
        QSignalSpy changed(&tracker, &PopoutWindowTracker::openPopoutItemsChanged);

        tracker.markOpen(QStringLiteral("post"), 5);
        tracker.markOpen(QStringLiteral("post"), 5);
        tracker.markOpen(QStringLiteral("tag"), 5);
        QCOMPARE(tracker.openPopoutItems(), (QSet<QString>{QStringLiteral("post:5"), QStringLiteral("tag:5")}));
        QVERIFY(tracker.isOpen(QStringLiteral("post"), 5));

        // One close removes the key although a second window of the post was opened.
        tracker.markClosed(QStringLiteral("post"), 5);
        QVERIFY(!tracker.isOpen(QStringLiteral("post"), 5));
        QVERIFY(tracker.isOpen(QStringLiteral("tag"), 5));
        // Three opens and one close make four signals: the repeated open of post 5 is announced
        // too, although it adds no key.
        QCOMPARE(changed.count(), 4);
        // The signal's argument is the whole set after the change, not the key that was removed.
        QCOMPARE(changed.last().at(0).value<QSet<QString>>(), QSet<QString>{QStringLiteral("tag:5")});
    }

    void closingAnItemThatIsNotOpenStillNotifies()
    {
        PopoutWindowTracker tracker;
        tracker.markOpen(QStringLiteral("event"), 1);
        // Created after markOpen, so that the count below covers the close alone.
        QSignalSpy changed(&tracker, &PopoutWindowTracker::openPopoutItemsChanged);
        tracker.markClosed(QStringLiteral("event"), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tracker.openPopoutItems(), QSet<QString>{QStringLiteral("event:1")});
    }
};

QTEST_GUILESS_MAIN(TestPopoutWindowTracker)
#include "tst_popoutwindowtracker.moc"
