/*
 * Tests update checks against feeds written as small JSON files in a temporary directory, so no
 * network is needed. One group sets the environment variable, builds an updater from it and
 * compares the menu command with the updater's state. The others pass a feed URL and a current
 * version straight to the constructor, start a check and wait for its result signal. Results
 * arrive through the event loop, so signal spies must be attached before the check starts.
 */
#include "app/CheckForUpdatesView.h"
#include "platform/Updater.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestUpdater : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Returns an empty URL when the file can't be opened. An updater built on that never starts a
    // check, so the calling test fails while waiting for its result.
    QUrl writeFeed(const QByteArray &content)
    {
        // Static, so the count runs on across data rows: feed-1.json, then feed-2.json, and no row
        // reads another's feed.
        static int counter = 0;
        QFile file(m_dir.filePath(QStringLiteral("feed-%1.json").arg(++counter)));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        // The content reaches the disk when the file object closes on return, before the caller
        // can use the URL.
        return QUrl::fromLocalFile(file.fileName());
    }

private slots:
    void feedAddressFollowsTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<QString>("reason");
        const QString none = QStringLiteral("no update feed is configured");
        const QString unsafe = QStringLiteral("must be https");
        QTest::newRow("empty") << QByteArray("") << false << none;
        QTest::newRow("https") << QByteArray("https://updates.example.com/larkspindle.json") << true << QString();
        QTest::newRow("local file") << QByteArray("/srv/feed.json") << true << QString();
        QTest::newRow("http on loopback") << QByteArray("http://127.0.0.1:8080/feed.json") << true << QString();
        QTest::newRow("plain http elsewhere") << QByteArray("http://updates.example.com/feed.json") << false << unsafe;
    }

    void feedAddressFollowsTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, canCheck);
        qputenv("LARKSPINDLE_UPDATE_FEED_URL", value);
        // Must be registered before the updater is built. It also asserts the warning, since QTest
        // fails a test whose expected message never comes.
        if (!value.isEmpty() && !canCheck)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update checks are off")));
        Updater updater;
        QCOMPARE(updater.canCheckForUpdates(), canCheck);
        qunsetenv("LARKSPINDLE_UPDATE_FEED_URL");

        // The menu command says why it is off.
        QFETCH(QString, reason);
        CheckForUpdatesView command(&updater, nullptr);
        QCOMPARE(command.isEnabled(), canCheck);
        // Needed beside the next check, because every string contains the empty one: a stray
        // reason on a usable feed would otherwise pass.
        QCOMPARE(updater.unavailableReason().isEmpty(), reason.isEmpty());
        QVERIFY2(updater.unavailableReason().contains(reason), qPrintable(updater.unavailableReason()));
        QCOMPARE(command.statusTip(), updater.unavailableReason());
        if (!reason.isEmpty())
            QCOMPARE(command.toolTip(), updater.unavailableReason());
    }

    void withoutFeedNothingStarts()
    {
        Updater updater(QUrl(), QStringLiteral("1.0.0"));
        QSignalSpy finished(&updater, &Updater::checkFinished);
        QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);
        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        QTest::qWait(50); // nothing may arrive late either
        QCOMPARE(finished.size(), 0);
        // A refused call must not flip the state to busy and back.
        QCOMPARE(canCheck.size(), 0);
    }

    void checkReportsWhatTheFeedSays_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("latest");
        using Outcome = Updater::CheckResult::Outcome;
        // Versions compare number by number: 10 is above 9, although as text "1.10.0" sorts before
        // "1.9.0".
        QTest::newRow("newer") << QByteArray("{\"version\": \"1.10.0\", \"url\": \"https://example.com/1.10\"}")
                               << int(Outcome::UpdateAvailable) << QStringLiteral("1.10.0");
        QTest::newRow("same") << QByteArray("{\"version\": \"1.9.0\", \"url\": \"https://example.com/1.9\"}")
                              << int(Outcome::UpToDate) << QStringLiteral("1.9.0");
        QTest::newRow("older") << QByteArray("{\"version\": \"1.2\", \"url\": \"https://example.com/1.2\"}")
                               << int(Outcome::UpToDate) << QStringLiteral("1.2");
        QTest::newRow("not json") << QByteArray("<rss/>") << int(Outcome::Failed) << QString();
        QTest::newRow("no version") << QByteArray("{\"url\": \"https://example.com\"}") << int(Outcome::Failed)
                                    << QString();
        QTest::newRow("version not a number")
            << QByteArray("{\"version\": \"latest\", \"url\": \"https://example.com\"}") << int(Outcome::Failed) << QString();
        QTest::newRow("link to a script")
            << QByteArray("{\"version\": \"2.0\", \"url\": \"javascript:alert(1)\"}") << int(Outcome::Failed) << QString();
        // Version 2.0 is newer than 1.9.0, yet a refused link fails the whole check and leaves the
        // latest version empty.
        QTest::newRow("link over plain http")
            << QByteArray("{\"version\": \"2.0\", \"url\": \"http://example.com/2.0\"}") << int(Outcome::Failed) << QString();
    }

    void checkReportsWhatTheFeedSays()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, outcome);
        QFETCH(QString, latest);
        Updater updater(writeFeed(feed), QStringLiteral("1.9.0"));
        QSignalSpy finished(&updater, &Updater::checkFinished);
        QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);

        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates()); // busy while the check runs
        updater.checkForUpdates();              // ignored while busy

        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(updater.canCheckForUpdates());
        // One change when the check starts and one when it ends; the ignored second call adds
        // none.
        QCOMPARE(canCheck.size(), 2);
        const auto result = finished.first().first().value<Updater::CheckResult>();
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.latestVersion, latest);
        QCOMPARE(result.currentVersion, QStringLiteral("1.9.0"));
        QCOMPARE(result.errorMessage.isEmpty(), outcome != int(Updater::CheckResult::Outcome::Failed));
        // Leaves time for a second result, which would show that the ignored call had been queued.
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
    }

    void unreadableFeedFails()
    {
        // The feed helper never writes this name, so the address is accepted and the failure comes
        // only on reading.
        Updater updater(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.json"))), QStringLiteral("1.0"));
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        QTRY_COMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<Updater::CheckResult>();
        QCOMPARE(result.outcome, Updater::CheckResult::Outcome::Failed);
        QVERIFY(!result.errorMessage.isEmpty());
        // A failed check must end the busy state too, or no further check could start.
        QVERIFY(updater.canCheckForUpdates());
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
