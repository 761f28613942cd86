#include "platform/WindowPlacement.h"

#include <QTest>

// Windows that open with no kept place one after another, as restored pop-out
// windows do: each steps off those before it and stays within the area.
class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void windowsCascadeWithinTheArea_data()
    {
        QTest::addColumn<QRect>("inside");   // the screen's available area less a frame
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("apart");     // room enough for each to open off the others
        QTest::newRow("1366 × 768, a little room below") << QRect(4, 34, 1358, 730) << QSize(900, 700) << 10 << true;
        QTest::newRow("1920 × 1080") << QRect(4, 34, 1912, 1042) << QSize(900, 700) << 20 << true;
        QTest::newRow("a screen to the left of the primary one")
            << QRect(-1916, 34, 1912, 1042) << QSize(900, 700) << 12 << true;
        QTest::newRow("as large as the area") << QRect(4, 34, 1358, 730) << QSize(1358, 730) << 3 << false;
    }

    void windowsCascadeWithinTheArea()
    {
        QFETCH(QRect, inside);
        QFETCH(QSize, size);
        QFETCH(int, windows);
        QFETCH(bool, apart);
        const int step = 34;
        QRect centred(QPoint(), size);
        centred.moveCenter(inside.center());
        QList<QRect> taken;
        for (int i = 0; i < windows; ++i) {
            const QRect place = WindowPlacement::cascaded(centred, taken, inside, step);
            QCOMPARE(place.size(), size);
            QVERIFY2(inside.contains(place), qPrintable(QStringLiteral("window %1").arg(i)));
            if (apart) {
                for (const QRect &other : std::as_const(taken))
                    QVERIFY2((other.topLeft() - place.topLeft()).manhattanLength() >= step,
                             qPrintable(QStringLiteral("window %1").arg(i)));
            }
            taken.append(place);
        }
        // The first one opens where it was meant to.
        QCOMPARE(taken.first(), centred);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
