/*
 * Draws named symbols into 48 by 48 images and judges them by their ink: the pixels that are at
 * least half opaque, and whether those carry the requested colour. Known names must draw in their
 * tint, while unknown ones get a placeholder that has ink as well, so being known is checked apart
 * from being drawn. Further tests read single pixels of a cut-out mark, reuse one icon under two
 * palettes and compare a label's picture with the icon's own. The palette test changes the palette
 * of the whole application and sets it back before its last checks.
 */
#include "components/widgets/SymbolLabel.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Counts pixels that carry ink, and checks every inked pixel has the tint's hue.
struct Ink
{
    int pixels = 0;
    // Stays true for an image without any ink, so it means something only beside a pixel count
    // above zero.
    bool allTinted = true;
};

Ink inkOf(const QIcon &icon, const QColor &tint, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = icon.pixmap(QSize(48, 48), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Soft edge pixels below half opacity are left out: the fainter a pixel, the more its
            // colour suffers from rounding when alpha is divided back out.
            if (qAlpha(pixel) < 128)
                continue;
            ++ink.pixels;
            // The tolerance of 2 covers that rounding. A channel of 18 at alpha 128 is held
            // premultiplied as 9 and comes back as about 17.9, so an exact comparison could reject
            // a correct edge pixel.
            if (qAbs(qRed(pixel) - tint.red()) > 2 || qAbs(qGreen(pixel) - tint.green()) > 2
                || qAbs(qBlue(pixel) - tint.blue()) > 2)
                ink.allTinted = false;
        }
    }
    return ink;
}

} // namespace

class TestSymbols : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedSymbolHasItsOwnDrawing_data()
    {
        QTest::addColumn<QString>("name");
        const char *names[] = {
            "arrow.clockwise", "arrow.up.right.square", "arrow.left.arrow.right", "bag", "bag.fill",
            "bold", "italic", "strikethrough", "calendar", "cart", "cart.fill", "checkmark",
            "checkmark.circle.fill", "chevron.right", "chevron.left.forwardslash.chevron.right",
            "curlybraces", "doc.text", "doc.text.fill", "doc.richtext", "envelope.badge.fill",
            "exclamationmark.triangle", "exclamationmark.triangle.fill", "line.3.horizontal",
            "line.3.horizontal.decrease.circle", "line.3.horizontal.decrease.circle.fill", "link",
            "list.bullet", "list.number", "lock.fill", "macwindow.on.rectangle", "magnifyingglass",
            "mic", "mic.fill", "minus", "person", "person.fill", "person.2", "person.2.fill",
            "person.circle", "person.circle.fill", "photo", "photo.fill", "photo.on.rectangle",
            "photo.badge.plus", "plus", "plus.circle", "questionmark.folder",
            "rectangle.portrait.and.arrow.right", "shippingbox", "sidebar.left",
            "square.and.arrow.down", "square.stack.3d.up", "star", "star.fill", "tag", "tag.fill",
            "text.quote", "trash", "xmark", "xmark.circle.fill"};
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyNamedSymbolHasItsOwnDrawing()
    {
        QFETCH(QString, name);
        // Needed beside the ink count, because the placeholder for an unknown name also inks more
        // than 20 pixels and would pass as a drawing.
        QVERIFY(Symbols::isKnown(name));
        // Three clearly different channels (18, 128, 64), so swapped channels or a grey drawing
        // fail the tint check.
        const QColor tint(0x12, 0x80, 0x40);
        const Ink ink = inkOf(Symbols::icon(name, tint), tint);
        QVERIFY2(ink.pixels > 20, qPrintable(QStringLiteral("%1 draws nothing").arg(name)));
        QVERIFY(ink.allTinted);
    }

    void unknownOrHostileNamesGetThePlaceholder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << QStringLiteral("no.such.symbol");
        QTest::newRow("empty") << QString();
        QTest::newRow("path") << QStringLiteral("../symbol-plus");
    }

    void unknownOrHostileNamesGetThePlaceholder()
    {
        QFETCH(QString, name);
        QVERIFY(!Symbols::isKnown(name));
        const QIcon icon = Symbols::icon(name);
        QVERIFY(!icon.isNull());
        // Only the count matters here; the colour passed in does not affect it.
        QVERIFY(inkOf(icon, Theme::text()).pixels > 20);
    }

    void filledSymbolsCutTheirMarkOut()
    {
        // The centre of the check in a filled circle is a hole, not ink.
        const QImage image = Symbols::icon(QStringLiteral("xmark.circle.fill"), Qt::black)
                                 .pixmap(QSize(48, 48)).toImage();
        QCOMPARE(qAlpha(image.pixel(24, 24)), 0);
        // A point near the top, inside the disc but clear of the mark, shows that the disc itself
        // is solid and the hole is not just an empty picture.
        QCOMPARE(qAlpha(image.pixel(24, 6)), 255);
    }

    void untintedIconsFollowThePalette()
    {
        const QPalette original = QApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        // Made before the palette changes and used under both palettes, so the colour has to be
        // looked up when the picture is drawn, not when the icon is made.
        const QIcon icon = Symbols::icon(QStringLiteral("plus"));

        QApplication::setPalette(dark);
        QVERIFY(Theme::isDark());
        const Ink light = inkOf(icon, QColor(0xee, 0xee, 0xee));
        QVERIFY(light.pixels > 20);
        QVERIFY(light.allTinted);
        QApplication::setPalette(original);
        // Holds only if the application started with a light palette.
        QVERIFY(!Theme::isDark());
        QVERIFY(inkOf(icon, original.color(QPalette::WindowText)).allTinted);
    }

    // A symbol label in a row that starts hidden draws nothing until the row
    // shows, then what a label given the symbol's picture shows, at the same size.
    void aSymbolLabelDrawsWhenFirstShown()
    {
        const QColor tint(0xd0, 0x30, 0x20);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        auto *label = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), tint, 16);
        label->setFixedSize(16, 16);
        rowLayout->addWidget(label);
        layout->addWidget(row);
        // Hidden explicitly, so showing the window does not show the row along with its other
        // children.
        row->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(label->pixmap().isNull());

        row->show();
        const QImage expected = Symbols::icon(QStringLiteral("exclamationmark.triangle"), tint).pixmap(16, 16).toImage();
        // Compared without returning to the event loop: the picture has to be there as soon as the
        // row is shown.
        QCOMPARE(label->pixmap().toImage(), expected);
        QTRY_COMPARE(label->size(), QSize(16, 16));
        // Shown again, it keeps the same picture.
        row->hide();
        row->show();
        QCOMPARE(label->pixmap().toImage(), expected);
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
