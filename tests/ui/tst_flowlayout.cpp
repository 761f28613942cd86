/*
 * Checks a layout that sets items side by side and starts a new row when the next one does not
 * fit. The table tests the static arrange(), which works on plain sizes without any widget, and so
 * pins down the wrapping arithmetic to the pixel. The last test then puts real widgets through the
 * same rules, adding margins, a hidden item and a change of width.
 */
#include "components/widgets/FlowLayout.h"

#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(QList<QSize>)
Q_DECLARE_METATYPE(QList<QPoint>)

class TestFlowLayout : public QObject
{
    Q_OBJECT
private slots:
    void arrangement_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // With no items the height is 0: neither a row nor spacing is counted.
        QTest::newRow("empty") << QList<QSize>{} << 300 << 8 << QList<QPoint>{} << 0;
        QTest::newRow("one row") << QList<QSize>{{50, 20}, {60, 20}, {70, 20}} << 300 << 8
                                 << QList<QPoint>{{0, 0}, {58, 0}, {126, 0}} << 20;
        // 50 + 8 + 60 + 8 + 70 = 196: the third ends exactly at the width and stays.
        QTest::newRow("ends exactly at the width") << QList<QSize>{{50, 20}, {60, 20}, {70, 20}} << 196 << 8
                                                   << QList<QPoint>{{0, 0}, {58, 0}, {126, 0}} << 20;
        // The three need 196, so at 195 the third moves to y = 20 + 8 = 28 and the height is 28 +
        // 20 = 48.
        QTest::newRow("one pixel short wraps") << QList<QSize>{{50, 20}, {60, 20}, {70, 20}} << 195 << 8
                                               << QList<QPoint>{{0, 0}, {58, 0}, {0, 28}} << 48;
        // Rows share their top edge; the next row starts spacing below the tallest.
        QTest::newRow("mixed heights") << QList<QSize>{{40, 10}, {40, 30}, {40, 12}} << 90 << 6
                                       << QList<QPoint>{{0, 0}, {46, 0}, {0, 36}} << 48;
        // An item wider than the width starts a row, overflows, and the next starts another.
        QTest::newRow("too wide") << QList<QSize>{{20, 10}, {500, 10}, {20, 10}} << 100 << 4
                                  << QList<QPoint>{{0, 0}, {0, 14}, {0, 28}} << 38;
        // A wide item that comes first stays at the top; wrapping before it would leave an empty
        // row and move it to 14.
        QTest::newRow("too wide first") << QList<QSize>{{500, 10}, {20, 10}} << 100 << 4
                                        << QList<QPoint>{{0, 0}, {0, 14}} << 24;
        // Zero width does not mean unlimited: each item gets its own row, at 0, 10 + 5 = 15 and 15
        // + 12 + 5 = 32, ending at 32 + 8 = 40.
        QTest::newRow("no width") << QList<QSize>{{20, 10}, {30, 12}, {10, 8}} << 0 << 5
                                  << QList<QPoint>{{0, 0}, {0, 15}, {0, 32}} << 40;
        QTest::newRow("no spacing") << QList<QSize>{{50, 10}, {50, 10}, {50, 10}} << 100 << 0
                                    << QList<QPoint>{{0, 0}, {50, 0}, {0, 10}} << 20;
    }

    void arrangement()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(int, spacing);
        const FlowLayout::Arrangement result = FlowLayout::arrange(sizes, width, spacing);
        QTEST(result.positions, "positions");
        QTEST(result.height, "height");
    }

    void placesWidgetsAndFollowsTheWidth()
    {
        QWidget container;
        auto *flow = new FlowLayout(10, &container);
        flow->setContentsMargins(5, 5, 5, 5);
        QList<QWidget *> chips;
        for (int i = 0; i < 4; ++i) {
            auto *chip = new QWidget;
            chip->setFixedSize(60 + 10 * i, 20 + 2 * i);
            flow->addWidget(chip);
            chips << chip;
        }
        auto *hidden = new QWidget;
        hidden->setFixedSize(40, 40);
        flow->addWidget(hidden);
        hidden->hide();

        // The container is not shown yet, so the layout must count the chips and skip just the one
        // hidden explicitly. Counting that 40 high widget would give 50 instead of 36.
        QCOMPARE(flow->heightForWidth(1000), 5 + 26 + 5);
        QCOMPARE(flow->minimumSize().width(), 90 + 10);

        // This width of 240 fits exactly three chips, so the fourth drops below the 24 high row.
        container.resize(5 + 60 + 10 + 70 + 10 + 80 + 5, 200);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QTRY_COMPARE(chips[3]->pos(), QPoint(5, 5 + 24 + 10));
        QCOMPARE(chips[0]->geometry(), QRect(5, 5, 60, 20));
        QCOMPARE(chips[1]->pos(), QPoint(75, 5));
        QCOMPARE(chips[2]->pos(), QPoint(155, 5));

        // All four need 340 with margins, so at 400 the last chip returns to the first row at x =
        // 245.
        container.resize(400, 200);
        QTRY_COMPARE(chips[3]->pos(), QPoint(5 + 60 + 10 + 70 + 10 + 80 + 10, 5));
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
