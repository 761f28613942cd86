/*
 * Checks how many columns of at least 120 fit a given width, and that columns and gaps together
 * fill it exactly. Both tests take the column from mediaGridColumns, so the expected widths follow
 * its real spacing.
 */
#include "components/media/library/MediaGridColumns.h"

#include <QTest>

#include <cmath>

class TestGridColumn : public QObject
{
    Q_OBJECT
private slots:
    void mediaGridIsOneAdaptiveColumnKind()
    {
        const QList<GridColumn> &columns = mediaGridColumns();
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns.first().kind, GridColumn::Kind::Adaptive);
        QCOMPARE(columns.first().minimum, 120.0);
        QVERIFY(std::isinf(columns.first().maximum));
        QCOMPARE(&mediaGridColumns(), &columns); // created once
    }

    void adaptiveColumnsFillTheWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        const qreal spacing = mediaGridColumns().first().spacing;
        QTest::newRow("narrower than one") << 80.0 << 1;
        QTest::newRow("exactly one") << 120.0 << 1;
        // Two columns need 2 * 120 plus one gap; one unit less leaves a single, wider column.
        QTest::newRow("just short of two") << 240.0 + spacing - 1 << 1;
        QTest::newRow("exactly two") << 240.0 + spacing << 2;
        QTest::newRow("exactly three") << 360.0 + 2 * spacing << 3;
        // n columns need n * 120 + (n - 1) * spacing. Solved for n this gives the quotient, and
        // the cast drops the part column.
        QTest::newRow("wide") << 1000.0 << int((1000.0 + spacing) / (120.0 + spacing));
    }

    void adaptiveColumnsFillTheWidth()
    {
        QFETCH(qreal, width);
        QFETCH(int, count);
        const GridColumn &column = mediaGridColumns().first();
        QCOMPARE(column.columnCount(width), count);
        const qreal each = column.columnWidth(width);
        QCOMPARE(each * count + column.spacing * (count - 1), width);
        // Below 120 the single column shrinks to the width, 80 in the first row, so the minimum
        // cannot hold there.
        if (width >= 120)
            QVERIFY(each >= 120);
    }
};

QTEST_GUILESS_MAIN(TestGridColumn)
#include "tst_gridcolumn.moc"
