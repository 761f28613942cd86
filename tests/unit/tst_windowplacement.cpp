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
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("apart");     // room enough for each to open off the others
        const QSize small(500, 300);
        QTest::newRow("1366 × 768, a little room below")
            << QRect(4, 34, 1358, 730) << QSize(900, 700) << small << 10 << true;
        QTest::newRow("1920 × 1080") << QRect(4, 34, 1912, 1042) << QSize(900, 700) << small << 20 << true;
        QTest::newRow("a screen to the left of the primary one")
            << QRect(-1916, 34, 1912, 1042) << QSize(900, 700) << small << 12 << true;
        QTest::newRow("as large as the area") << QRect(4, 34, 1358, 730) << QSize(1358, 730) << small << 5 << true;
        QTest::newRow("1366 × 768 at scale 2") << QRect(4, 30, 675, 350) << QSize(675, 350) << small << 3 << true;
        QTest::newRow("as large as the area and at its minimum")
            << QRect(4, 34, 1358, 730) << QSize(1358, 730) << QSize(1358, 730) << 3 << false;
    }

    void windowsCascadeWithinTheArea()
    {
        QFETCH(QRect, inside);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(int, windows);
        QFETCH(bool, apart);
        const int step = 34;
        const bool roomToStep = size.width() + step <= inside.width() && size.height() + step <= inside.height();
        QRect centred(QPoint(), size);
        centred.moveCenter(inside.center());
        QList<QRect> taken;
        for (int i = 0; i < windows; ++i) {
            const QRect place = WindowPlacement::cascaded(centred, taken, inside, step, minimum);
            const QString which = QStringLiteral("window %1").arg(i);
            // A window keeps its size where it has room to step, and otherwise
            // gives up no more than its minimum allows.
            if (roomToStep || i == 0)
                QCOMPARE(place.size(), size);
            QVERIFY2(place.size().boundedTo(size) == place.size(), qPrintable(which));
            QVERIFY2(place.size().expandedTo(minimum) == place.size(), qPrintable(which));
            QVERIFY2(inside.contains(place), qPrintable(which));
            if (apart) {
                for (const QRect &other : std::as_const(taken))
                    QVERIFY2((other.topLeft() - place.topLeft()).manhattanLength() >= step, qPrintable(which));
            }
            taken.append(place);
        }
        // The first one opens where it was meant to.
        QCOMPARE(taken.first(), centred);
    }

    // A window steps off the others, and gives up size to do so, only where
    // its place is taken: one whose place is free opens there at its size,
    // however little room the area has to step.
    void aWindowStepsOnlyWhereItsPlaceIsTaken_data()
    {
        QTest::addColumn<QRect>("inside");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QRect>("expected");
        const QRect small(4, 34, 1358, 710);
        const QRect centred(233, 39, 900, 700);
        const QRect far(4, 34, 600, 400);
        QTest::newRow("no other window") << small << centred << QList<QRect>() << centred;
        QTest::newRow("another far away, under a step of room")
            << small << centred << QList<QRect>{far} << centred;
        QTest::newRow("two others far away, under a step of room")
            << small << centred << QList<QRect>{far, QRect(700, 300, 600, 400)} << centred;
        QTest::newRow("another a step off, under a step of room")
            << small << centred << QList<QRect>{centred.translated(24, 0)} << centred;
        QTest::newRow("as large as the area, another far away")
            << small << small << QList<QRect>{QRect(600, 300, 500, 300)} << small;
        QTest::newRow("another far away, room enough")
            << QRect(4, 34, 1912, 1042) << QRect(510, 205, 900, 700) << QList<QRect>{far} << QRect(510, 205, 900, 700);
        // Taken: stepped, and as much shorter as the step needs.
        QTest::newRow("another in its place, under a step of room")
            << small << centred << QList<QRect>{centred} << QRect(257, 34, 900, 686);
        QTest::newRow("another less than a step off, under a step of room")
            << small << centred << QList<QRect>{centred.translated(10, 5)} << QRect(257, 34, 900, 686);
        QTest::newRow("another in its place, room enough")
            << QRect(4, 34, 1912, 1042) << QRect(510, 205, 900, 700) << QList<QRect>{QRect(510, 205, 900, 700)}
            << QRect(534, 229, 900, 700);
    }

    void aWindowStepsOnlyWhereItsPlaceIsTaken()
    {
        QFETCH(QRect, inside);
        QFETCH(QRect, wanted);
        QFETCH(QList<QRect>, taken);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::cascaded(wanted, taken, inside, 24, QSize(500, 300)), expected);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
