#include "components/widgets/Badge.h"
#include "components/widgets/IconBadge.h"
#include "platform/Theme.h"

#include <QTest>

class TestBadge : public QObject
{
    Q_OBJECT
private slots:
    void paymentStatus_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("Unknown") << Theme::gray();
        QTest::newRow("PAID") << std::optional<QString>(QStringLiteral("PAID")) << QStringLiteral("Paid") << Theme::green();
        QTest::newRow("Succeeded") << std::optional<QString>(QStringLiteral("Succeeded")) << QStringLiteral("Succeeded") << Theme::green();
        QTest::newRow("succeeded") << std::optional<QString>(QStringLiteral("succeeded")) << QStringLiteral("Succeeded") << Theme::green();
        QTest::newRow("pending") << std::optional<QString>(QStringLiteral("pending")) << QStringLiteral("Pending") << Theme::orange();
        QTest::newRow("processing") << std::optional<QString>(QStringLiteral("processing")) << QStringLiteral("Processing") << Theme::orange();
        QTest::newRow("failed") << std::optional<QString>(QStringLiteral("failed")) << QStringLiteral("Failed") << Theme::red();
        QTest::newRow("canceled") << std::optional<QString>(QStringLiteral("canceled")) << QStringLiteral("Canceled") << Theme::red();
        QTest::newRow("cancelled") << std::optional<QString>(QStringLiteral("cancelled")) << QStringLiteral("Cancelled") << Theme::gray();
        QTest::newRow("underscored") << std::optional<QString>(QStringLiteral("requires_payment_method"))
                                     << QStringLiteral("Requires_payment_method") << Theme::gray();
        QTest::newRow("words") << std::optional<QString>(QStringLiteral("partially REFUNDED"))
                               << QStringLiteral("Partially Refunded") << Theme::gray();
        QTest::newRow("empty") << std::optional<QString>(QString()) << QString() << Theme::gray();
    }

    void paymentStatus()
    {
        QFETCH(std::optional<QString>, status);
        const Badge::Look look = Badge::paymentStatusLook(status);
        QTEST(look.text, "text");
        QTEST(look.color, "color");
        std::unique_ptr<Badge> badge(Badge::forPaymentStatus(status, true));
        QTEST(badge->text(), "text");
        QVERIFY(badge->isSelected());
    }

    void capitalizesEveryScript()
    {
        QCOMPARE(Badge::capitalized(QStringLiteral("émile ÉCOLE\tstraße")), QStringLiteral("Émile École\tStraße"));
    }

    void iconBadgeCount()
    {
        IconBadge zero(QStringLiteral("tag"), 0, Theme::blue());
        IconBadge none(QStringLiteral("tag"), std::nullopt, Theme::blue());
        QCOMPARE(zero.countText(), QStringLiteral("0"));
        QVERIFY(none.countText().isEmpty());
        QVERIFY(zero.sizeHint().width() > none.sizeHint().width());
        QCOMPARE(IconBadge::sizeFor(0), zero.sizeHint());
    }

    void selectionMovesToWhiteGradually()
    {
        Badge badge(QStringLiteral("Published"), Theme::green(), false);
        badge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&badge));
        QCOMPARE(badge.selection(), 0.0);
        badge.setSelected(true);
        QCOMPARE(badge.selection(), 0.0); // animates rather than switching at once
        QTRY_VERIFY(badge.selection() > 0.0 && badge.selection() < 1.0);
        QTRY_COMPARE(badge.selection(), 1.0);
        // On a selected row: the selected text colour, legible there already.
        QCOMPARE(BadgeBase::foreground(badge.color(), badge.selection(), Theme::selectionBackground()),
                 Theme::selectedText());
        badge.setSelected(false);
        QTRY_COMPARE(badge.selection(), 0.0);
        // Unselected: the badge's own colour, deepened only as far as legibility needs.
        const QColor ground = Theme::windowBackground();
        const QColor text = BadgeBase::foreground(badge.color(), badge.selection(), ground);
        QVERIFY(qAbs(text.hsvHue() - Theme::green().hsvHue()) <= 2);
        QVERIFY(Theme::contrastRatio(text, Theme::badgeFill(badge.color(), ground)) >= Theme::minimumTextContrast);
    }
};

QTEST_MAIN(TestBadge)
#include "tst_badge.moc"
