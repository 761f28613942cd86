#include "app/MainWindow.h"

#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void showsTitledWindow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Larkspindle"));
        QCOMPARE(window.objectName(), QStringLiteral("mainWindow"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
