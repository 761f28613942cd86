/*
 * Checks that a toolbar button runs the coroutine it was built with, on a click and on Ctrl+R sent
 * to its window, and that a press made during a running reload starts another beside it. The
 * coroutines count into locals they capture by reference.
 */
#include "components/list/RefreshToolbarButton.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

class TestRefreshToolbarButton : public QObject
{
    Q_OBJECT
private slots:
    void clickAndShortcutBothReload()
    {
        QWidget window;
        int reloads = 0;
        auto *button = new RefreshToolbarButton([&]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        });
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        window.show();
        // A shortcut of this window fires only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QCOMPARE(button->toolTip(), QStringLiteral("Refresh (Ctrl+R)"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reloads, 0); // the press returns before the reload starts
        QTRY_COMPARE(reloads, 1);

        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(reloads, 2);
        QVERIFY(button->isEnabled());
    }

    void aSecondPressStartsASecondReload()
    {
        int started = 0;
        int finished = 0;
        RefreshToolbarButton button([&]() -> QCoro::Task<void> {
            ++started;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(200);
            co_await timer;
            ++finished;
        });
        button.click();
        QTRY_COMPARE(started, 1);
        QVERIFY(button.isEnabled());
        button.click();
        QTRY_COMPARE(started, 2);
        QCOMPARE(finished, 0);
        // Waiting for both also keeps the counters alive until each coroutine, suspended for 200
        // ms, has written to them.
        QTRY_COMPARE(finished, 2);
    }
};

QTEST_MAIN(TestRefreshToolbarButton)
#include "tst_refreshtoolbarbutton.moc"
