/*
 * Runs DocumentLockDecision::decide over a table of lock rows and compares the chosen action, the
 * expired flag and the returned row with what each case expects. The data slot runs first and
 * fills the columns that the test slot fetches by name. User and time are passed in as constants,
 * so the machine's clock has no influence on the results.
 */
#include "services/DocumentLockDecision.h"

#include <QTest>

using Action = DocumentLockDecision::Action;

namespace {

const qint64 me = 1;
const qint64 someoneElse = 2;
// 12:00:00.500 UTC; the cut-off is three minutes earlier, 11:57:00.500.
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 500), Qt::UTC);

// lockedAt is an hour before now in each row, well past the cut-off, yet rows with a fresh
// heartbeat are expected to stay locked: age is counted from the heartbeat alone.
DocumentLock lockRow(qint64 id, qint64 holder, const QString &lastHeartbeat)
{
    DocumentLock lock;
    lock.id = id;
    lock.documentType = QStringLiteral("post");
    lock.documentId = 42;
    lock.lockedByUserId = holder;
    lock.lockedAt = QStringLiteral("2026-03-01T11:00:00.000Z");
    lock.lastHeartbeat = lastHeartbeat;
    return lock;
}

} // namespace

class TestDocumentLockDecision : public QObject
{
    Q_OBJECT
private slots:
    void decidesFromTheFirstRow_data()
    {
        QTest::addColumn<QList<DocumentLock>>("rows");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("expired");

        // The action goes in as int to match the column's type; QTest checks the type of each
        // streamed value at run time.
        const auto add = [](const char *name, QList<DocumentLock> rows, Action action, bool expired) {
            QTest::newRow(name) << rows << int(action) << expired;
        };
        add("no row", {}, Action::InsertNew, false);
        add("own live row", {lockRow(5, me, QStringLiteral("2026-03-01T11:59:00.000Z"))}, Action::RefreshOwn, false);
        // Only the holder is compared: an own row from another window counts however old it is.
        add("own stale row", {lockRow(5, me, QStringLiteral("2020-01-01T00:00:00Z"))}, Action::RefreshOwn, false);
        add("foreign live row", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:59:30.000Z"))},
            Action::LockedByOtherUser, false);
        // The cut-off itself still counts as live, so the comparison must be strict. The next row,
        // one millisecond older, flips to TakeOver.
        add("foreign row exactly at the cut-off", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:57:00.500Z"))},
            Action::LockedByOtherUser, false);
        add("foreign row a millisecond older", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:57:00.499Z"))},
            Action::TakeOver, true);
        // The database answers whole seconds without a fraction; such a heartbeat is still live.
        add("foreign live row in whole seconds", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:59:59Z"))},
            Action::LockedByOtherUser, false);
        // 13:59 at +02:00 is 11:59 UTC, one minute old.
        add("foreign live row with an offset", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T13:59:00+02:00"))},
            Action::LockedByOtherUser, false);
        add("foreign live row from the database",
            {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:59:00.12345+00:00"))}, Action::LockedByOtherUser,
            false);
        // Without a fraction this is 11:57:00.000, half a second before the cut-off.
        add("foreign old row in whole seconds", {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:57:00Z"))},
            Action::TakeOver, true);
        add("foreign row with a date only", {lockRow(5, someoneElse, QStringLiteral("2026-03-01"))}, Action::TakeOver,
            true);
        // A heartbeat that gives no moment counts as expired, so an unreadable one cannot hold the
        // document forever.
        add("foreign row with an empty heartbeat", {lockRow(5, someoneElse, QString())}, Action::TakeOver, true);
        add("foreign row with words", {lockRow(5, someoneElse, QStringLiteral("just now"))}, Action::TakeOver, true);
        // Position decides, not ownership: a search for the own row would find id 6 and answer
        // RefreshOwn.
        add("first of two rows decides",
            {lockRow(5, someoneElse, QStringLiteral("2026-03-01T11:59:00.000Z")),
             lockRow(6, me, QStringLiteral("2026-03-01T11:59:00.000Z"))},
            Action::LockedByOtherUser, false);
    }

    void decidesFromTheFirstRow()
    {
        QFETCH(QList<DocumentLock>, rows);
        QFETCH(int, action);
        QFETCH(bool, expired);

        const DocumentLockDecision decision = DocumentLockDecision::decide(rows, me, now);
        QCOMPARE(int(decision.action), action);
        QCOMPARE(decision.expired, expired);
        // A row comes back exactly when the list has one, and it is the first.
        QCOMPARE(decision.row.has_value(), !rows.isEmpty());
        if (decision.row)
            QCOMPARE(decision.row->id, rows.first().id);
    }
};

QTEST_GUILESS_MAIN(TestDocumentLockDecision)
#include "tst_documentlockdecision.moc"
