#include "platform/Theme.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/PaintedText.h"
#include "support/ScreenPictures.h"
#include "views/home/DashboardTile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

class TestDashboardTile : public QObject
{
    Q_OBJECT
private slots:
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
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tile = new DashboardTile(title, QStringLiteral("doc.text.fill"), Qt::blue, &container);
        layout->addWidget(tile);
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
            const auto caption = std::find_if(texts.cbegin(), texts.cend(),
                                              [](const PaintedText &text) { return text.text == u"Posts"; });
            QVERIFY(caption != texts.cend());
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
        const PaletteScope palette(dark);
        QWidget container;
        container.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&container);
        layout->setSpacing(16);
        layout->addWidget(new DashboardTile(QStringLiteral("Posts"), QStringLiteral("doc.text"), Theme::blue()));
        layout->addWidget(new DashboardTile(QStringLiteral("Product Variants"), QStringLiteral("square.stack.3d.up"),
                                            Theme::indigo()));
        layout->addWidget(new DashboardTile(QStringLiteral("Orders"), QStringLiteral("cart"), Theme::green()));
        container.show();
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
