#include "views/home/DashboardTile.h"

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
};

QTEST_MAIN(TestDashboardTile)
#include "tst_dashboardtile.moc"
