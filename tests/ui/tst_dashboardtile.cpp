/*
 * Checks the DashboardTile widget by its pixels, its layout and the text it paints. The font tests
 * change the application font, build a new tile under it and compare symbol or caption with the
 * matching text style, at two sizes so that a fixed size would fail. The layout test puts a tile
 * in a container taller than the tile should become. The last test saves pictures in light or dark
 * colours for people to look at.
 */
#include "platform/Theme.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/PaintedText.h"
#include "support/ScreenPictures.h"
#include "views/home/DashboardTile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QScopeGuard>
#include <QTest>

class TestDashboardTile : public QObject
{
    Q_OBJECT
private slots:
    // The symbol over the tinted circle is as large as the title-2 text style,
    // whatever the application font.
    void symbolIsTitle2()
    {
        const QFont original = QApplication::font();
        // The guard puts the font back even when a check below returns early. It holds a
        // reference, which works because `original` is declared before it and so outlives it.
        const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
        for (const qreal points : {10.0, 16.0}) {
            QFont font = original;
            font.setPointSizeF(points);
            QApplication::setFont(font);
            // Created after the font is set. Pure blue lets the scan below tell the symbol from
            // its surroundings by colour alone.
            DashboardTile tile(QStringLiteral("Posts"), QStringLiteral("xmark.circle.fill"), QColor(0, 0, 255));
            tile.resize(240, 120);
            // grab() renders the tile without showing it, and the conversion gives the pixels one
            // known format.
            const QImage picture = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The symbol in full blue; the circle behind it is a pale tint.
            QRect symbol;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb pixel = picture.pixel(x, y);
                    // Pure blue passes, while the pale tint fails through its high red and green.
                    // Over white, an edge pixel needs about 65% blue before its red drops below
                    // 90. The rectangle starts out null and grows to enclose each match, so it
                    // stays invalid if nothing matched.
                    if (qBlue(pixel) > 200 && qRed(pixel) < 90 && qGreen(pixel) < 90)
                        symbol |= QRect(x, y, 1, 1);
                }
            }
            QVERIFY(symbol.isValid());
            // This symbol's disc fills 20 of its 24 units; an edge pixel counts once mostly covered.
            const qreal side = QFontMetricsF(Theme::font(Theme::TextStyle::Title2)).height();
            const QString seen = QStringLiteral("%1 pt: symbol %2 x %3 for a title-2 line of %4")
                                     .arg(points).arg(symbol.width()).arg(symbol.height()).arg(side);
            QVERIFY2(std::abs(symbol.width() - side * 20 / 24) <= 2, qPrintable(seen));
            QVERIFY2(std::abs(symbol.height() - side * 20 / 24) <= 2, qPrintable(seen));
        }
    }

    void isAlways120HighAndAsWideAsOffered_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << "Posts";
        QTest::newRow("wrapping") << "A section title long enough to wrap onto several lines of the tile";
    }

    void isAlways120HighAndAsWideAsOffered()
    {
        QFETCH(QString, title);
        QWidget container;
        auto *layout = new QHBoxLayout(&container);
        // Without margins the tile is offered the container's full 300 pixels, the width expected
        // below.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tile = new DashboardTile(title, QStringLiteral("doc.text.fill"), Qt::blue, &container);
        layout->addWidget(tile);
        // The height of 400 is far more than the tile's 120, so a tile that stretched to fill the
        // space would be caught.
        container.resize(300, 400);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QCOMPARE(tile->height(), 120);
        QCOMPARE(tile->width(), 300);
        QCOMPARE(tile->title(), title);
        // The whole rectangle is the tile, not only what is drawn.
        QCOMPARE(container.childAt(tile->geometry().topLeft() + QPoint(2, 118)), tile);
        QVERIFY(!tile->grab().isNull());
    }

    // The caption is painted in the subheadline style (0.92 of the body size)
    // at medium weight, whatever the application font.
    void captionIsSubheadlineMedium()
    {
        const QFont original = QApplication::font();
        for (const qreal points : {10.0, 14.0}) {
            QFont font = original;
            font.setPointSizeF(points);
            QApplication::setFont(font);
            DashboardTile tile(QStringLiteral("Posts"), QStringLiteral("doc.text.fill"), Qt::blue);
            tile.resize(300, 120);
            const QList<PaintedText> texts = paintedTexts(tile);
            // The caption is picked out by its text, so anything else the tile may paint as text
            // does not matter.
            const auto caption = std::find_if(texts.cbegin(), texts.cend(),
                                              [](const PaintedText &text) { return text.text == u"Posts"; });
            QVERIFY(caption != texts.cend());
            // 10 points give 9.2 and 14 give 12.88. QCOMPARE compares floating-point values
            // approximately, so rounding does no harm.
            QCOMPARE(caption->font.pointSizeF(), points * 0.92);
            QCOMPARE(caption->font.weight(), QFont::Medium);
            QVERIFY(!caption->font.italic());
        }
        QApplication::setFont(original);
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // A row of tiles for reviewers, narrow and wide.
    void pictures()
    {
        QFETCH(bool, dark);
        // A named object, so the palette lasts until the end of the test and covers both building
        // and painting the tiles.
        const PaletteScope palette(dark);
        QWidget container;
        // Makes the container paint its own background, so the gaps between tiles show the
        // palette's window colour in the picture.
        container.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&container);
        layout->setSpacing(16);
        // The layout gives the tiles to the container, which deletes them when it goes out of
        // scope.
        layout->addWidget(new DashboardTile(QStringLiteral("Posts"), QStringLiteral("doc.text"), Theme::blue()));
        layout->addWidget(new DashboardTile(QStringLiteral("Product Variants"), QStringLiteral("square.stack.3d.up"),
                                            Theme::indigo()));
        layout->addWidget(new DashboardTile(QStringLiteral("Orders"), QStringLiteral("cart"), Theme::green()));
        container.show();
        // Width and palette both go into the file name, as in "dashboard-tiles-480-dark.png", so
        // no picture overwrites another.
        for (const int width : {480, 1400}) {
            container.resize(width, 160);
            QVERIFY(ScreenPictures::save(container, QStringLiteral("dashboard-tiles-%1-%2.png")
                                                        .arg(width)
                                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

LARKSPINDLE_TEST_MAIN(TestDashboardTile)
#include "tst_dashboardtile.moc"
