/*
 * Runs the removal of leftover download files on real temporary directories, with the clock and,
 * in some tests, the remove function passed in. Tests that need an old file do not alter its
 * creation time: they create it, read its birth time and give the cleanup a "now" that lies later
 * by the wanted age. A message handler installed once collects the cleanup's log lines in a shared
 * list, emptied before each test so that line counts hold. The last test starts the pass in the
 * background and compares thread nice values, which relies on Linux behaviour.
 */
#include "app/TempDownloadCleanup.h"
#include "platform/BackgroundWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The type is kept beside the text because it separates the summary, an info line, from failed
// removals, which are critical.
struct LogLine
{
    QtMsgType type;
    QString text;
};

// Filled by captureMessage on whichever thread logs. The tests that read it call run() directly,
// so the lines are there when run() returns.
QList<LogLine> capturedLines;

// Keeps lines of the cleanup's own category, so an unrelated Qt message cannot upset the counts.
// Other messages are dropped, not passed on to the previous handler.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("nolk.larkspindle.TempCleanup"))
        capturedLines.append({type, message});
}

// Returns the full path, or an empty string if the file could not be opened. The content is
// irrelevant, but the size feeds the reclaimed total, and closing the file writes it out before a
// cleanup looks at it.
QString makeFile(const QDir &dir, const QString &name, qint64 size = 0)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QByteArray(size, 'x'));
    file.close();
    return file.fileName();
}

// Gives an invalid time where the file system stores none; initTestCase checks for that once, on
// behalf of the tests that calculate with it.
QDateTime birthOf(const QString &path)
{
    return QFileInfo(path).birthTime();
}

// The nice value of the calling thread.
int niceness()
{
    // Linux keeps a nice value per thread, and PRIO_PROCESS accepts a thread id. The process id
    // would give the main thread's value instead. A higher number means less favoured.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

} // namespace

class TestTempDownloadCleanup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QTemporaryDir probe;
        const QString file = makeFile(QDir(probe.path()), QStringLiteral("probe"));
        // Skipping in initTestCase skips the tests of the whole class. Without creation times no
        // age could be calculated from birthOf.
        if (!birthOf(file).isValid())
            QSKIP("this file system records no creation times");
        // Stays installed for the rest of the run.
        qInstallMessageHandler(captureMessage);
    }

    // Qt Test calls this before every test function and every data row, so lines from one row do
    // not leak into the next.
    void init() { capturedLines.clear(); }

    void removesOnlyOldMatchingFiles()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        // The one file meant to go. Those that follow each miss in one respect: letter case of
        // prefix or suffix, an extra ending, another prefix, a subfolder, being a folder, or a
        // leading dot.
        const QString old = makeFile(root, QStringLiteral("CFNetworkDownload_a1B2.tmp"), 10);
        makeFile(root, QStringLiteral("cfnetworkdownload_lower.tmp"), 10);
        makeFile(root, QStringLiteral("CFNetworkDownload_other.TMP"), 10);
        makeFile(root, QStringLiteral("CFNetworkDownload_other.tmp.part"), 10);
        makeFile(root, QStringLiteral("report.tmp"), 10);
        root.mkdir(QStringLiteral("sub"));
        makeFile(QDir(root.filePath(QStringLiteral("sub"))), QStringLiteral("CFNetworkDownload_deep.tmp"), 10);
        root.mkdir(QStringLiteral("CFNetworkDownload_folder.tmp"));
        makeFile(root, QStringLiteral(".CFNetworkDownload_hidden.tmp"), 10);

        // The other files were created moments after this one, so two days make them old enough as
        // well. What saves them is their name, place or kind, not their age.
        const QDateTime now = birthOf(old).addDays(2);
        const auto summary = TempDownloadCleanup(dir.path(), [now] { return now; }).run();

        QCOMPARE(summary.deletedFiles, 1);
        QCOMPARE(summary.reclaimedBytes, 10);
        QVERIFY(!QFile::exists(old));
        // Without QDir::Hidden the dot file would be missing from the list. Sorting by name is
        // case-sensitive here, so capitals come before small letters.
        const QStringList left = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(left, (QStringList{QStringLiteral(".CFNetworkDownload_hidden.tmp"),
                                    QStringLiteral("CFNetworkDownload_folder.tmp"),
                                    QStringLiteral("CFNetworkDownload_other.TMP"),
                                    QStringLiteral("CFNetworkDownload_other.tmp.part"),
                                    QStringLiteral("cfnetworkdownload_lower.tmp"),
                                    QStringLiteral("report.tmp"), QStringLiteral("sub")}));
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("sub/CFNetworkDownload_deep.tmp"))));
    }

    void keepsFilesAtOrAfterTheCutOff_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("removed");
        // A day is 24 × 60 × 60 × 1000 = 86,400,000 ms. A file must be strictly older: 86,400,001
        // is removed, 86,400,000 is kept.
        QTest::newRow("one ms older than a day") << qint64(86'400'001) << true;
        QTest::newRow("exactly a day") << qint64(86'400'000) << false;
        QTest::newRow("younger than a day") << qint64(86'399'999) << false;
        QTest::newRow("just created") << qint64(0) << false;
    }

    void keepsFilesAtOrAfterTheCutOff()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString file = makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_x.tmp"), 5);
        // The clock is derived from the file's own birth time, so the age is exact to the
        // millisecond however slowly the test runs.
        const QDateTime now = birthOf(file).addMSecs(ageMs);

        TempDownloadCleanup(dir.path(), [now] { return now; }).run();
        QCOMPARE(!QFile::exists(file), removed);
    }

    void summaryLine_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("expected");
        // 3 × 1,048,576 bytes is 3.0 when divided by 1024 × 1024, so the "MB" in the line counts
        // mebibytes.
        QTest::newRow("three mebibytes")
            << QList<qint64>{1'048'576, 1'048'576, 1'048'576}
            << QStringLiteral("Cleaned up 3 temp download files, reclaimed 3.0 MB");
        // 600 + 400 = 1000 bytes is about 0.001 MB, shown as 0.0; the line is still written
        // because files were deleted.
        QTest::newRow("under a tenth") << QList<qint64>{600, 400}
                                       << QStringLiteral("Cleaned up 2 temp download files, reclaimed 0.0 MB");
        // Whether to log depends on the number of files, not on the bytes. The wording stays
        // plural for one file.
        QTest::newRow("empty file counts") << QList<qint64>{0}
                                           << QStringLiteral("Cleaned up 1 temp download files, reclaimed 0.0 MB");
    }

    void summaryLine()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString first;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString file = makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_%1.tmp").arg(i), sizes[i]);
            if (first.isEmpty())
                first = file;
        }
        // Three days from the first file's birth leave ample room for the files created after it.
        const QDateTime now = birthOf(first).addDays(3);
        TempDownloadCleanup(dir.path(), [now] { return now; }).run();

        QCOMPARE(capturedLines.size(), 1);
        QCOMPARE(capturedLines.first().type, QtInfoMsg);
        QCOMPARE(capturedLines.first().text, expected);
    }

    void nothingRemovedLogsNothing()
    {
        QTemporaryDir dir;
        makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_new.tmp"), 5);
        // Uses the default clock, under which a file made just now is too young to go.
        TempDownloadCleanup(dir.path()).run();
        QVERIFY(capturedLines.isEmpty());

        // A folder that does not exist is no error: nothing is logged, not even a failure.
        TempDownloadCleanup(dir.path() + QStringLiteral("/missing")).run();
        QVERIFY(capturedLines.isEmpty());
    }

    void failedRemovalsAreLoggedAndNotCounted()
    {
        QTemporaryDir dir;
        const QString a = makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_a.tmp"), 100);
        makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_b.tmp"), 100);
        const QDateTime now = birthOf(a).addDays(2);
        // Follows the contract of a remove function: return false and put the reason in the second
        // argument, which ends up in the log line.
        auto refuse = [](const QString &, QString *error) {
            *error = QStringLiteral("Permission denied");
            return false;
        };

        const auto summary = TempDownloadCleanup(dir.path(), [now] { return now; }, refuse).run();

        QCOMPARE(summary.deletedFiles, 0);
        // Two failures and no summary line, as nothing was deleted. It also shows that the first
        // failure does not end the pass.
        QCOMPARE(capturedLines.size(), 2);
        QStringList texts;
        for (const LogLine &line : capturedLines) {
            QCOMPARE(line.type, QtCriticalMsg);
            texts << line.text;
        }
        // The order in which the files are visited is not part of the test.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Failed to delete temp file CFNetworkDownload_a.tmp: Permission denied"),
                                     QStringLiteral("Failed to delete temp file CFNetworkDownload_b.tmp: Permission denied")}));
        QVERIFY(QFile::exists(a));
    }

    // The pass runs off the calling thread, on a thread less favoured than the
    // application's, and a thread of the shared pool keeps its own priority.
    void runsInTheBackgroundAtLowPriority()
    {
        QTemporaryDir dir;
        const QString file = makeFile(QDir(dir.path()), QStringLiteral("CFNetworkDownload_slow.tmp"), 7);
        const QDateTime now = birthOf(file).addDays(2);
        QThread *removedOn = nullptr;
        int removedAtNiceness = 0;
        // Captures locals by reference and runs on another thread, so the pass must have finished
        // before they are read or go out of scope.
        auto remove = [&](const QString &path, QString *) {
            removedOn = QThread::currentThread();
            removedAtNiceness = niceness();
            return QFile::remove(path);
        };

        QFuture<TempDownloadCleanup::Summary> pass =
            TempDownloadCleanup::startInBackground(TempDownloadCleanup(dir.path(), [now] { return now; }, remove));
        // Also orders the accesses: the worker's writes to removedOn and removedAtNiceness are
        // complete once this returns.
        pass.waitForFinished();

        QCOMPARE(pass.result().deletedFiles, 1);
        QVERIFY(!QFile::exists(file));
        // The pointer is just compared, not followed, since the thread it names may have ended by
        // now.
        QVERIFY(removedOn && removedOn != QThread::currentThread());
        QVERIFY2(removedAtNiceness > niceness(), qPrintable(QString::number(removedAtNiceness)));
        // A job on the shared pool still sees the test thread's nice value, so the lowered
        // priority has not stuck to a pool thread.
        QCOMPARE(BackgroundWork::run([] { return niceness(); }).result(), niceness());
    }
};

QTEST_GUILESS_MAIN(TestTempDownloadCleanup)
#include "tst_tempdownloadcleanup.moc"
