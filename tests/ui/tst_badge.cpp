/*
 * Checks how status badges look, first through what they report and then through the pixels they
 * paint. The table-driven tests pair a slot that fills rows with a slot of the same base name that
 * runs once per row. The smaller tests cover capitalisation, the icon badge's count and the
 * selection animation. The painting test draws a badge into an image on a known ground, samples it
 * with the helpers in the anonymous namespace and compares the result with colours worked out from
 * the theme. It changes the application's palette and font, which other tests share, so both are
 * put back when a row ends.
 */
#include "models/BackendConfig.h"
#include "components/list/TextRow.h"
#include "components/widgets/Badge.h"
#include "components/widgets/IconBadge.h"
#include "platform/Theme.h"
#include "support/DarkPalette.h"
#include "views/orders/OrderRelations.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

namespace {

// What a badge painted on `ground` shows: its capsule's colour beside the
// text, and the text's colour where a stroke covers whole pixels (the pixel
// inside `content` that differs most from the capsule).
struct Drawn
{
    QColor capsule;
    QColor text;
};

// Samples the capsule first, then scans the whole of `content` against that sample. Both
// rectangles must lie inside the image; an empty `content` leaves `text` an invalid colour.
Drawn drawnIn(const QImage &image, const QRect &capsule, const QRect &content)
{
    Drawn drawn;
    // Halfway into the left padding at mid height, the sample misses both the text and the
    // capsule's corners.
    drawn.capsule = image.pixelColor(capsule.left() + BadgeBase::horizontalPadding / 2, capsule.center().y());
    // Below any real distance, so the first pixel is taken even if it equals the capsule's colour.
    int farthest = -1;
    for (int y = content.top(); y <= content.bottom(); ++y) {
        for (int x = content.left(); x <= content.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The channels' differences are added up: a capsule of (250, 240, 230) and a pixel of
            // (250, 140, 0) are 0 + 100 + 230 = 330 apart.
            const int distance = qAbs(pixel.red() - drawn.capsule.red()) + qAbs(pixel.green() - drawn.capsule.green())
                + qAbs(pixel.blue() - drawn.capsule.blue());
            if (distance > farthest) {
                farthest = distance;
                drawn.text = pixel;
            }
        }
    }
    return drawn;
}

// Equal up to rounding in the painting.
bool near(const QColor &a, const QColor &b)
{
    // Each channel is judged by itself: (100, 100, 100) is near (102, 98, 100) but not (103, 100,
    // 100). Alpha is not compared.
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

QByteArray describe(const QColor &drawn, const QColor &expected)
{
    return (QStringLiteral("drawn ") + drawn.name() + QStringLiteral(", expected ") + expected.name()).toUtf8();
}

} // namespace

class TestBadge : public QObject
{
    Q_OBJECT
private slots:
    void paymentStatus_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // Only an absent status gets a word of its own; the last row shows that one present but
        // empty keeps its empty text.
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("Unknown") << Theme::gray();
        QTest::newRow("PAID") << std::optional<QString>(QStringLiteral("PAID")) << QStringLiteral("Paid") << Theme::green();
        QTest::newRow("Succeeded") << std::optional<QString>(QStringLiteral("Succeeded")) << QStringLiteral("Succeeded") << Theme::green();
        QTest::newRow("succeeded") << std::optional<QString>(QStringLiteral("succeeded")) << QStringLiteral("Succeeded") << Theme::green();
        QTest::newRow("pending") << std::optional<QString>(QStringLiteral("pending")) << QStringLiteral("Pending") << Theme::orange();
        QTest::newRow("processing") << std::optional<QString>(QStringLiteral("processing")) << QStringLiteral("Processing") << Theme::orange();
        QTest::newRow("failed") << std::optional<QString>(QStringLiteral("failed")) << QStringLiteral("Failed") << Theme::red();
        QTest::newRow("canceled") << std::optional<QString>(QStringLiteral("canceled")) << QStringLiteral("Canceled") << Theme::red();
        // The spelling decides the colour: one "l" expects red, two expect the gray of the rows
        // below.
        QTest::newRow("cancelled") << std::optional<QString>(QStringLiteral("cancelled")) << QStringLiteral("Cancelled") << Theme::gray();
        // An underscore does not start a new word, so only the first letter is raised; a space
        // does, as the next row shows.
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
        // The widget must agree with the look computed above, and the second argument must come
        // back as its selected state.
        std::unique_ptr<Badge> badge(Badge::forPaymentStatus(status, true));
        QTEST(badge->text(), "text");
        QVERIFY(badge->isSelected());
    }

    void capitalizesEveryScript()
    {
        // Covers accented letters both ways, a tab that separates words and is kept, and a letter
        // inside a word that must stay as it is.
        QCOMPARE(Badge::capitalized(QStringLiteral("émile ÉCOLE\tstraße")), QStringLiteral("Émile École\tStraße"));
    }

    void iconBadgeCount()
    {
        // Zero is a count and is shown, which makes the badge wider; no count at all leaves the
        // text empty.
        IconBadge zero(QStringLiteral("tag"), 0, Theme::blue());
        IconBadge none(QStringLiteral("tag"), std::nullopt, Theme::blue());
        QCOMPARE(zero.countText(), QStringLiteral("0"));
        QVERIFY(none.countText().isEmpty());
        QVERIFY(zero.sizeHint().width() > none.sizeHint().width());
        // The painting test sizes its icon capsule with `sizeFor` and no widget, so the two must
        // agree.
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
        // Passes only if a poll lands between the two ends, so the animation must outlast the
        // polling interval.
        QTRY_VERIFY(badge.selection() > 0.0 && badge.selection() < 1.0);
        // The end value has to be reached, not just approached, or the foreground would not be
        // pure white.
        QTRY_COMPARE(badge.selection(), 1.0);
        QCOMPARE(BadgeBase::foreground(badge.color(), badge.selection()), QColor(Qt::white));
        badge.setSelected(false);
        QTRY_COMPARE(badge.selection(), 0.0);
        QCOMPARE(BadgeBase::foreground(badge.color(), badge.selection()), Theme::green());
    }

    // The colours as painted: the text in the badge's colour and the capsule
    // that colour at 0.1 over what lies below; on a selected row both white
    // (the capsule white at 0.1), whatever the selection's colour. An order's
    // payment status keeps its plain look on a selected row.
    void paintedColours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            // Rows are built before any test body switches the application's palette, so the
            // colours are taken from a palette passed explicitly.
            const QPalette palette = dark ? darkPalette() : QPalette();
            const QString look = dark ? QStringLiteral("dark, ") : QStringLiteral("light, ");
            for (const auto &[kind, color] : {std::pair{QStringLiteral("text"), Theme::orange(palette)},
                                              std::pair{QStringLiteral("icon"), Theme::blue(palette)},
                                              std::pair{QStringLiteral("widget"), Theme::purple(palette)},
                                              std::pair{QStringLiteral("order"), Theme::orange(palette)}}) {
                for (const bool selected : {false, true})
                    QTest::newRow(qPrintable(look + kind + (selected ? QStringLiteral(", selected") : QString())))
                        << kind << color << selected << dark;
            }
        }
    }

    void paintedColours()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, color);
        QFETCH(bool, selected);
        QFETCH(bool, dark);
        // As the app runs: its palette is the one in use.
        const PaletteScope scope(dark);
        // Read only after the scope above has taken effect.
        const QPalette palette = QApplication::palette();
        // Large type, so that strokes cover whole pixels.
        const QFont usual = QApplication::font();
        QFont large = usual;
        large.setPointSize(40);
        QApplication::setFont(large);
        // A failed check returns from the function early; the guard restores the font then too.
        const auto restore = qScopeGuard([usual] { QApplication::setFont(usual); });

        const QColor ground = TextRow::groundColor(palette, selected);
        // Asked for after the large font is set. The "order" kind shares the text's size because
        // its status "pending" is shown as "Pending".
        const QSize size = kind == QLatin1String("icon") ? IconBadge::sizeFor(8) : Badge::sizeFor(QStringLiteral("Pending"));
        QImage image(size + QSize(400, 40), QImage::Format_RGB32);
        image.fill(ground);
        QRect capsule(QPoint(20, 20), size);
        // Whether the badge's own colour is expected rather than white.
        bool plain = !selected;
        {
            // The painter ends with this block, before the finished image is sampled.
            QPainter painter(&image);
            if (kind == QLatin1String("text")) {
                Badge::paint(&painter, capsule, QStringLiteral("Pending"), color, selected);
            } else if (kind == QLatin1String("icon")) {
                IconBadge::paint(&painter, capsule, QStringLiteral("tag.fill"), 8, color, selected);
            } else if (kind == QLatin1String("widget")) {
                Badge badge(QStringLiteral("Pending"), color, selected);
                badge.setPalette(palette);
                badge.resize(size);
                // Without the window background flag the widget leaves the ground in place under
                // its translucent capsule.
                badge.render(&painter, capsule.topLeft(), QRegion(), QWidget::DrawChildren);
            } else {
                Order order;
                order.paymentStatus = QStringLiteral("pending");
                const OrderRelations relations([]() -> BackendClient & { return backendClient(); });
                const TextRow row = relations.row(order, selected);
                const QRect rect(0, 0, image.width(), image.height());
                row.paint(&painter, rect, palette);
                // The badge sits at the row's right edge: all that is painted there.
                capsule = QRect();
                for (int y = 0; y < image.height(); ++y) {
                    // The strip is 8 pixels wider than the badge; the union of its pixels that
                    // differ from the ground becomes the capsule.
                    for (int x = image.width() - size.width() - 8; x < image.width(); ++x) {
                        if (image.pixelColor(x, y) != ground)
                            capsule |= QRect(x, y, 1, 1);
                    }
                }
                // Anything else painted in the strip, or a badge cut short, changes this size.
                QCOMPARE(capsule.size(), size);
                plain = true;   // never in its selected look
            }
        }
        const QRect content = capsule.adjusted(BadgeBase::horizontalPadding, BadgeBase::verticalPadding,
                                               -BadgeBase::horizontalPadding, -BadgeBase::verticalPadding);
        const Drawn drawn = drawnIn(image, capsule, content);
        const QColor text = plain ? color : QColor(Qt::white);
        // For a white capsule, a ground channel of 100 gives 0.1 × 255 + 0.9 × 100 = 115.5; `near`
        // absorbs the rounding.
        const QColor fill = Theme::over(Theme::withAlpha(plain ? color : QColor(Qt::white), 0.1), ground);
        QVERIFY2(near(drawn.capsule, fill), describe(drawn.capsule, fill).constData());
        QVERIFY2(near(drawn.text, text), describe(drawn.text, text).constData());
    }
};

// Supplies `main` with an application object; the include after it brings in the meta-object code
// for a class declared in a source file.
QTEST_MAIN(TestBadge)
#include "tst_badge.moc"
