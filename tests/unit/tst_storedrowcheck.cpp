// The rule of an edit form's check of its row after the edit lock was out of
// its hands: when it reads the row, what a reading leads to, what Save and
// the two answers do in each state, and which readings and reloads were
// overtaken. Each row of the table is a run of events from a fresh check and
// what each event gave.
#include "components/form/StoredRowCheck.h"

#include <QTest>

#include <optional>

using State = StoredRowCheck::State;

namespace {

// Gives the words used in the state column of the table. The switch has no default, so a compiler
// that warns about unhandled enum values can point out a state added later.
QString stateName(State state)
{
    switch (state) {
    case State::None:
        return QStringLiteral("none");
    case State::Due:
        return QStringLiteral("due");
    case State::Checking:
        return QStringLiteral("checking");
    case State::Reloading:
        return QStringLiteral("reloading");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Changed:
        return QStringLiteral("changed");
    }
    // Reached just for a value outside the enum; the empty text matches no state in the table.
    return {};
}

// Names what became of an answer to the question about a changed row. No refusal reads "acts",
// since the answer was then carried out.
QString refusalName(StoredRowCheck::Refusal refusal)
{
    using Refusal = StoredRowCheck::Refusal;
    switch (refusal) {
    case Refusal::None:
        return QStringLiteral("acts");
    case Refusal::SaveRunning:
        return QStringLiteral("save running");
    case Refusal::LockOutOfHand:
        return QStringLiteral("lock out of hand");
    case Refusal::CheckingAgain:
        return QStringLiteral("checking again");
    case Refusal::Settled:
        return QStringLiteral("settled");
    }
    return {};
}

// Names what a press of Save leads to. In the table a check with nothing pending writes, a due one
// waits, a failed one reads first and a changed one asks.
QString saveStepName(StoredRowCheck::SaveStep step)
{
    using Step = StoredRowCheck::SaveStep;
    switch (step) {
    case Step::Write:
        return QStringLiteral("write");
    case Step::Wait:
        return QStringLiteral("wait");
    case Step::ReadFirst:
        return QStringLiteral("read first");
    case Step::Ask:
        return QStringLiteral("ask");
    }
    return {};
}

// Plays the events on a check as a form would, keeping the tickets it was
// given; "old" uses the first reading's or reload's ticket instead of the last.
// "discard" starts the form's reading after a "Discard", which "discarded
// read" or "discarded failed" ends.
class Run
{
public:
    // Gives one outcome for each event, with an empty text for events that return nothing, so the
    // two lists of a row match position by position. The events share one check, and each acts on
    // the state left by those before it.
    QStringList play(const QStringList &events)
    {
        QStringList outcomes;
        for (const QString &event : events)
            outcomes.append(step(event));
        return outcomes;
    }

    StoredRowCheck check;

private:
    // Turns one event text into a call on the check and the answer into an outcome. It also files
    // the tickets of readings and reloads as they begin, since later events need them to end the
    // right one.
    QString step(const QString &event)
    {
        using Reading = StoredRowCheck::Reading;
        if (event == QLatin1String("out")) {
            check.lockOutOfHand();
            return {};
        }
        // These three events differ in the two conditions of readIfDue: "held" passes lock and
        // idle as true, "held, busy" has the lock but is not idle, and "idle, lock away" is the
        // reverse.
        if (event == QLatin1String("held") || event == QLatin1String("held, busy")
            || event == QLatin1String("idle, lock away")) {
            const bool lockHeld = event != QLatin1String("idle, lock away");
            const bool idle = event != QLatin1String("held, busy");
            return started(check.readIfDue(lockHeld, idle));
        }
        if (event.startsWith(QLatin1String("read "))) {
            // Takes the text apart from both ends: "read old same" loses "read " and "old " and
            // leaves "same", while "read changed, typed" loses its last seven characters and
            // leaves "changed".
            QString what = event.mid(5);
            const bool old = what.startsWith(QLatin1String("old "));
            if (old)
                what = what.mid(4);
            const bool typed = what.endsWith(QLatin1String(", typed"));
            if (typed)
                what.chop(7);
            // Anything other than failed, gone or same counts as changed elsewhere.
            const Reading reading = what == QLatin1String("failed") ? Reading::Unreadable
                                    : what == QLatin1String("gone") ? Reading::Gone
                                    : what == QLatin1String("same") ? Reading::AsLastSeen
                                                                    : Reading::ChangedElsewhere;
            // QList::value gives 0 for an index out of range, so without any reading begun the
            // ticket is 0 instead of a crash.
            const quint64 ticket = old ? m_readings.value(0) : m_readings.value(m_readings.size() - 1);
            const bool taken = check.read(ticket, reading, typed);
            // A change with nothing typed makes the check begin a reload by itself, so its ticket
            // now belongs to that reload and is kept for a later "reload" event. An ignored
            // reading begins nothing, hence the test for taken.
            if (taken && check.state() == State::Reloading)
                m_reloads.append(check.ticket());
            return taken ? QStringLiteral("taken") : QStringLiteral("ignored");
        }
        if (event.startsWith(QLatin1String("reload"))) {
            const bool old = event.contains(QLatin1String("old"));
            // A plain "reload" ends the load as applied; the word "failed" ends it as not applied.
            const bool applied = !event.contains(QLatin1String("failed"));
            const quint64 ticket = old ? m_reloads.value(0) : m_reloads.value(m_reloads.size() - 1);
            return check.reloaded(ticket, applied) ? QStringLiteral("taken") : QStringLiteral("ignored");
        }
        if (event == QLatin1String("discard")) {
            // Keeps the ticket as it stood when the form's own reading began, so that what happens
            // in between can make that reading outdated.
            m_discard = check.ticket();
            return {};
        }
        if (event.startsWith(QLatin1String("discarded "))) {
            const bool read = event.endsWith(QLatin1String(" read"));
            return check.readAfterDiscard(m_discard, read) ? QStringLiteral("taken") : QStringLiteral("ignored");
        }
        if (event == QLatin1String("left")) {
            check.formLeft();
            return {};
        }
        if (event == QLatin1String("save")) {
            const StoredRowCheck::SaveStep step = check.save();
            // When Save has to read first, the check has already begun that reading. Its ticket is
            // filed so that the next "read" event ends it.
            if (step == StoredRowCheck::SaveStep::ReadFirst)
                m_readings.append(check.ticket());
            return saveStepName(step);
        }
        if (event.startsWith(QLatin1String("load stored")) || event.startsWith(QLatin1String("save mine"))) {
            const bool saving = event.endsWith(QLatin1String("while saving"));
            // This answer begins no load, so there is no ticket to file, unlike the one below.
            if (event.startsWith(QLatin1String("save mine")))
                return refusalName(check.saveMineOverIt(saving));
            const StoredRowCheck::Refusal refusal = check.loadStoredVersion(saving);
            // A refused answer begins no reload; filing a ticket for it would mislead later
            // "reload" events.
            if (refusal == StoredRowCheck::Refusal::None)
                m_reloads.append(check.ticket());
            return refusalName(refusal);
        }
        // Ends the test program at once, so a misspelled event cannot pass for an outcome.
        qFatal("Unknown event %s", qPrintable(event));
    }

    // No ticket means that no reading began, shown as "-". Otherwise the ticket is filed and the
    // outcome is "read".
    QString started(const std::optional<quint64> &ticket)
    {
        if (!ticket)
            return QStringLiteral("-");
        m_readings.append(*ticket);
        return QStringLiteral("read");
    }

    // Tickets in the order they were given: the first serves the "old" events, the last serves the
    // others.
    QList<quint64> m_readings;
    QList<quint64> m_reloads;
    quint64 m_discard = 0;
};

} // namespace

class TestStoredRowCheck : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data()
    {
        // The first two lists must have the same length. The other three columns describe the
        // check after the last event, not along the way.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("savesHeldBack");
        QTest::addColumn<bool>("inputBlocked");

        // Typed parameters let the rows use bare braces for their lists, which cannot stand to the
        // right of the << operator.
        const auto add = [](const char *name, QStringList events, QStringList outcomes, const char *state,
                            bool savesHeldBack, bool inputBlocked) {
            QTest::newRow(name) << events << outcomes << QString::fromLatin1(state) << savesHeldBack << inputBlocked;
        };
        add("fresh", {"save"}, {"write"}, "none", false, false);
        // Holding the lock is no reason to read by itself; a reading has to be made due by the
        // lock having been out of hand.
        add("held without having been out of hand", {"held"}, {"-"}, "none", false, false);
        add("out of hand", {"out", "save"}, {"", "wait"}, "due", true, false);
        // The lock back while a save runs: the reading waits for the save to end.
        add("held while busy", {"out", "held, busy"}, {"", "-"}, "due", true, false);
        add("idle while the lock is away", {"out", "idle, lock away"}, {"", "-"}, "due", true, false);
        // The same call that gave nothing while busy starts the reading once the form is idle, so
        // the form has to call again after its save.
        add("held, then idle after the save", {"out", "held, busy", "held"}, {"", "-", "read"}, "checking", true,
            false);
        // A form may report the lock more than once; the reading under way is neither doubled nor
        // replaced.
        add("a second start while reading", {"out", "held", "held"}, {"", "read", "-"}, "checking", true, false);

        // What a reading leads to.
        add("as last seen", {"out", "held", "read same", "save"}, {"", "read", "taken", "write"}, "none", false,
            false);
        add("gone: the save will say so", {"out", "held", "read gone"}, {"", "read", "taken"}, "none", false, false);
        // With nothing typed there is nothing to ask about, so the stored version is loaded at
        // once. Until it has arrived, both saving and input are held.
        add("changed, nothing typed: reload", {"out", "held", "read changed"}, {"", "read", "taken"}, "reloading",
            true, true);
        // The last two columns are false although Save does not write here: holdsSaveBack is not
        // the same as save giving something other than "write". Save must get through for the
        // question to be asked.
        add("changed, with edits: ask", {"out", "held", "read changed, typed", "save"},
            {"", "read", "taken", "ask"}, "changed", false, false);
        add("unreadable", {"out", "held", "read failed"}, {"", "read", "taken"}, "failed", false, false);

        // Reloads.
        add("reload applied", {"out", "held", "read changed", "reload"}, {"", "read", "taken", "taken"}, "none",
            false, false);
        // The failed reload leaves the check failed, and the Save that follows moves it on to
        // checking. That is why the row ends in checking with saves held back.
        add("reload failed: Save stays guarded", {"out", "held", "read changed", "reload failed", "save"},
            {"", "read", "taken", "taken", "read first"}, "checking", true, false);
        // The lock goes while the stored version loads: the form still takes no
        // input until that load has ended, and the row is read again afterwards.
        add("lock lost during the reload", {"out", "held", "read changed", "out", "held"},
            {"", "read", "taken", "", "-"}, "due", true, true);
        // The reload is ignored as a result, yet its end still counts: the same "held" that gave
        // "-" in the row above now starts a reading.
        add("lock lost during the reload, reload over", {"out", "held", "read changed", "out", "reload", "held"},
            {"", "read", "taken", "", "ignored", "read"}, "checking", true, false);
        // Leaving differs from losing the lock: input is freed at once, without waiting for the
        // load to end.
        add("left during the reload", {"out", "held", "read changed", "left", "reload"},
            {"", "read", "taken", "", "ignored"}, "due", true, false);
        // Back on screen before the cut-short reload has told its end: it blocks nothing more.
        add("left during the reload, back again", {"out", "held", "read changed", "left", "held"},
            {"", "read", "taken", "", "read"}, "checking", true, false);

        // Readings overtaken.
        add("lock lost during the reading", {"out", "held", "out", "read changed"}, {"", "read", "", "ignored"},
            "due", true, false);
        // Two readings are begun. The ticket of the first is refused and leaves the check waiting,
        // so the answer of the second still counts and finds the change.
        add("an old reading after a newer began", {"out", "held", "out", "held", "read old same", "read changed, typed"},
            {"", "read", "", "read", "ignored", "taken"}, "changed", false, false);
        add("left during the reading", {"out", "held", "left", "read same"}, {"", "read", "", "ignored"}, "due", true,
            false);
        // Both results carry the same ticket. The first one uses it up, so a repeated answer
        // cannot reopen a settled check.
        add("a reading after the state moved on", {"out", "held", "read same", "read changed"},
            {"", "read", "taken", "ignored"}, "none", false, false);

        // Failed: the save reads first.
        add("save after a failed reading", {"out", "held", "read failed", "save", "read same", "save"},
            {"", "read", "taken", "read first", "taken", "write"}, "none", false, false);
        // A reading begun by Save ends like any other, so the pressed Save can turn into a
        // question instead of a write.
        add("save after a failed reading finds a change", {"out", "held", "read failed", "save", "read changed, typed"},
            {"", "read", "taken", "read first", "taken"}, "changed", false, false);
        // Losing the lock makes a failed check due again, so the reading starts when the lock
        // returns and need not wait for a Save.
        add("failed, then the lock went and came back", {"out", "held", "read failed", "out", "held", "read same"},
            {"", "read", "taken", "", "read", "taken"}, "none", false, false);

        // The answers.
        add("load stored version", {"out", "held", "read changed, typed", "load stored"},
            {"", "read", "taken", "acts"}, "reloading", true, true);
        add("load stored version, loaded", {"out", "held", "read changed, typed", "load stored", "reload"},
            {"", "read", "taken", "acts", "taken"}, "none", false, false);
        // The question does not come back after the failed load; the check is failed, and the next
        // Save would read the row first.
        add("load stored version fails", {"out", "held", "read changed, typed", "load stored", "reload failed"},
            {"", "read", "taken", "acts", "taken"}, "failed", false, false);
        // The answer itself writes nothing. It settles the check, and the save after it is free to
        // write.
        add("save mine over it", {"out", "held", "read changed, typed", "save mine", "save"},
            {"", "read", "taken", "acts", "write"}, "none", false, false);
        // Both answers are refused without touching the state, so the question still stands when
        // the save has ended.
        add("an answer while a save runs", {"out", "held", "read changed, typed", "save mine while saving",
                                            "load stored while saving"},
            {"", "read", "taken", "save running", "save running"}, "changed", false, false);
        // Losing the lock withdraws the question: the row may have changed again, so it is due for
        // a new reading before anyone can answer.
        add("an answer after the lock went again", {"out", "held", "read changed, typed", "out", "save mine",
                                                    "load stored"},
            {"", "read", "taken", "", "lock out of hand", "lock out of hand"}, "due", true, false);
        add("an answer while the row is read again", {"out", "held", "read changed, typed", "out", "held", "save mine"},
            {"", "read", "taken", "", "read", "checking again"}, "checking", true, false);
        add("an answer after it was settled", {"out", "held", "read same", "save mine", "load stored"},
            {"", "read", "taken", "settled", "settled"}, "none", false, false);
        // The first press settles the check, so a double press is harmless: the second finds
        // nothing left to answer.
        add("an answer twice", {"out", "held", "read changed, typed", "save mine", "save mine"},
            {"", "read", "taken", "acts", "settled"}, "none", false, false);

        // "Discard" left the form on screen and it read its row again.
        add("discarded, read", {"discard", "discarded read", "save"}, {"", "taken", "write"}, "none", false, false);
        // A failed reading after a discard counts even on a fresh check. It becomes failed, and
        // the Save then begins a reading, which gives checking.
        add("discarded, the reading failed: Save reads first", {"discard", "discarded failed", "save"},
            {"", "taken", "read first"}, "checking", true, false);
        add("discarded with the question standing, read: it is over",
            {"out", "held", "read changed, typed", "discard", "discarded read", "save"},
            {"", "read", "taken", "", "taken", "write"}, "none", false, false);
        // The failed reading replaces the standing question with failed. Save reads the row, finds
        // it changed while there are edits, and the question is back.
        add("discarded with the question standing, the reading failed: asked again if still changed",
            {"out", "held", "read changed, typed", "discard", "discarded failed", "save", "read changed, typed"},
            {"", "read", "taken", "", "taken", "read first", "taken"}, "changed", false, false);
        add("discarded after a failed reading, read",
            {"out", "held", "read failed", "discard", "discarded read", "save"},
            {"", "read", "taken", "", "taken", "write"}, "none", false, false);
        // The form's reading began before the lock went, so it proves nothing about the row now;
        // the check stays due.
        add("discarded, the lock went during the reading", {"discard", "out", "discarded read"}, {"", "", "ignored"},
            "due", true, false);
        // Nothing happened after the discard, yet its reading is ignored: the reading already
        // under way is the one that decides.
        add("discarded while the row is read again", {"out", "held", "discard", "discarded read"},
            {"", "read", "", "ignored"}, "checking", true, false);
        // The load under way likewise keeps its say, and a failed reading of the form does not
        // free the input early.
        add("discarded while the stored version loads", {"out", "held", "read changed", "discard", "discarded failed"},
            {"", "read", "taken", "", "ignored"}, "reloading", true, true);
    }

    void transitions()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, outcomes);
        QFETCH(QString, state);
        QFETCH(bool, savesHeldBack);
        QFETCH(bool, inputBlocked);

        Run run;
        // QCOMPARE leaves the test at the first difference, so a wrong outcome is reported, with
        // its position, before the final state is looked at.
        QCOMPARE(run.play(events), outcomes);
        QCOMPARE(stateName(run.check.state()), state);
        QCOMPARE(run.check.holdsSaveBack(), savesHeldBack);
        QCOMPARE(run.check.blocksInput(), inputBlocked);
    }
};

QTEST_APPLESS_MAIN(TestStoredRowCheck)
#include "tst_storedrowcheck.moc"
