#include "platform/BoottimeTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestBoottimeTimer : public QObject
{
    Q_OBJECT
private slots:
    void firesOnceAfterTheInterval()
    {
        BoottimeTimer timer;
        QSignalSpy spy(&timer, &BoottimeTimer::timeout);
        QElapsedTimer elapsed;
        elapsed.start();
        timer.start(50ms);
        QVERIFY(timer.isActive());
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(elapsed.elapsed() >= 50);
        QVERIFY(!timer.isActive());

        // Single-shot: it stays quiet until armed again, then fires again.
        timer.start(10ms);
        QTRY_COMPARE(spy.count(), 2);
    }

    void stoppedOrReplacedWaitsNeverFire()
    {
        BoottimeTimer stopped;
        QSignalSpy stoppedSpy(&stopped, &BoottimeTimer::timeout);
        stopped.start(10ms);
        stopped.stop();
        QVERIFY(!stopped.isActive());

        BoottimeTimer replaced;
        QSignalSpy replacedSpy(&replaced, &BoottimeTimer::timeout);
        replaced.start(10ms);
        replaced.start(150ms);
        QElapsedTimer elapsed;
        elapsed.start();

        QTRY_COMPARE(replacedSpy.count(), 1);
        QVERIFY(elapsed.elapsed() >= 140);
        QCOMPARE(stoppedSpy.count(), 0);
    }

    void stopDiscardsAnExpiryNotYetDelivered()
    {
        BoottimeTimer timer;
        QSignalSpy spy(&timer, &BoottimeTimer::timeout);
        timer.start(1ms);
        // Let the expiry happen in the kernel without returning to the event loop.
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 5) { }
        timer.stop();

        BoottimeTimer witness;
        QSignalSpy witnessSpy(&witness, &BoottimeTimer::timeout);
        witness.start(50ms);
        QTRY_COMPARE(witnessSpy.count(), 1);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBoottimeTimer)
#include "tst_boottimetimer.moc"
