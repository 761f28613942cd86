#include "services/UnsavedChangesManager.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

struct Spies
{
    explicit Spies(UnsavedChangesManager &manager)
        : unsaved(&manager, &UnsavedChangesManager::hasUnsavedChangesChanged)
        , showing(&manager, &UnsavedChangesManager::showingDiscardConfirmationChanged)
        , pending(&manager, &UnsavedChangesManager::pendingNavigationActionChanged)
    {
    }
    QSignalSpy unsaved;
    QSignalSpy showing;
    QSignalSpy pending;
};

// A form whose last edit is still on its way to it: taking it lets the event
// loop run, then the edit lands as a change or, for a caret's move, as none.
struct FormWithEditOnItsWay : QObject
{
    FormWithEditOnItsWay(UnsavedChangesManager &guard, bool landsAsChange, bool staysOnItsWay = false)
    {
        guard.watchEditsOnTheirWay(
            this, [this] { return onItsWay; },
            [this, &guard, landsAsChange, staysOnItsWay]() -> QCoro::Task<void> {
                ++takes;
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                onItsWay = staysOnItsWay;
                if (landsAsChange)
                    guard.setHasUnsavedChanges(true);
            });
    }
    bool onItsWay = true;
    int takes = 0;
};

} // namespace

class TestUnsavedChangesManager : public QObject
{
    Q_OBJECT
private slots:
    void startsClean()
    {
        UnsavedChangesManager manager;
        QVERIFY(!manager.hasUnsavedChanges());
        QVERIFY(!manager.showingDiscardConfirmation());
        QVERIFY(!manager.pendingNavigationAction());
    }

    void flagsNotifyOnlyOnRealChange()
    {
        UnsavedChangesManager manager;
        Spies spies(manager);
        manager.setHasUnsavedChanges(false);
        manager.setShowingDiscardConfirmation(false);
        QCOMPARE(spies.unsaved.count(), 0);
        QCOMPARE(spies.showing.count(), 0);

        manager.setHasUnsavedChanges(true);
        manager.setHasUnsavedChanges(true);
        QCOMPARE(spies.unsaved.count(), 1);
        QCOMPARE(spies.unsaved.at(0).at(0).toBool(), true);

        // Through the property system too, as bindings write it.
        QVERIFY(manager.setProperty("hasUnsavedChanges", true));
        QCOMPARE(spies.unsaved.count(), 1);
    }

    void pendingActionNotifiesOnEveryWrite()
    {
        UnsavedChangesManager manager;
        Spies spies(manager);
        manager.setPendingNavigationAction({});
        manager.setPendingNavigationAction({});
        manager.setPendingNavigationAction([] {});
        QCOMPARE(spies.pending.count(), 3);
        QVERIFY(manager.property("pendingNavigationAction").isValid());
    }

    void cleanRequestRunsAtOnceAndTouchesNothing()
    {
        UnsavedChangesManager manager;
        Spies spies(manager);
        int runs = 0;
        manager.requestNavigation([&] { ++runs; });
        QCOMPARE(runs, 1);
        QCOMPARE(spies.unsaved.count() + spies.showing.count() + spies.pending.count(), 0);
        QVERIFY(!manager.pendingNavigationAction());
    }

    void dirtyRequestParksTheActionThenAsks()
    {
        UnsavedChangesManager manager;
        manager.setHasUnsavedChanges(true);
        bool parkedBeforeAsking = false;
        connect(&manager, &UnsavedChangesManager::showingDiscardConfirmationChanged, this,
                [&] { parkedBeforeAsking = bool(manager.pendingNavigationAction()); });
        int runs = 0;
        manager.requestNavigation([&] { ++runs; });
        QCOMPARE(runs, 0);
        QVERIFY(manager.showingDiscardConfirmation());
        QVERIFY(parkedBeforeAsking);
    }

    void discardRunsOnlyTheLatestActionAfterClearingFlags()
    {
        UnsavedChangesManager manager;
        manager.setHasUnsavedChanges(true);
        QStringList runs;
        manager.requestNavigation([&] { runs << QStringLiteral("first"); });
        manager.requestNavigation([&] {
            runs << QStringLiteral("second");
            // The flags fall before the action runs, and it is still stored while it runs.
            QVERIFY(!manager.hasUnsavedChanges());
            QVERIFY(!manager.showingDiscardConfirmation());
            QVERIFY(manager.pendingNavigationAction());
            // A navigation asked for from inside the action runs at once.
            manager.requestNavigation([&] { runs << QStringLiteral("nested"); });
        });
        manager.confirmDiscard();
        QCOMPARE(runs, (QStringList{QStringLiteral("second"), QStringLiteral("nested")}));
        QVERIFY(!manager.pendingNavigationAction());
    }

    void discardWithoutActionOnlyClearsFlags()
    {
        UnsavedChangesManager manager;
        manager.setHasUnsavedChanges(true);
        manager.setShowingDiscardConfirmation(true);
        manager.confirmDiscard();
        QVERIFY(!manager.hasUnsavedChanges());
        QVERIFY(!manager.showingDiscardConfirmation());
    }

    void cancelKeepsTheEditsAndAsksAgain()
    {
        UnsavedChangesManager manager;
        manager.setHasUnsavedChanges(true);
        int runs = 0;
        manager.requestNavigation([&] { ++runs; });
        manager.cancelNavigation();
        QCOMPARE(runs, 0);
        QVERIFY(manager.hasUnsavedChanges());
        QVERIFY(!manager.showingDiscardConfirmation());
        QVERIFY(!manager.pendingNavigationAction());

        manager.requestNavigation([&] { ++runs; });
        QVERIFY(manager.showingDiscardConfirmation());
        QCOMPARE(runs, 0);
    }

    // The form went away while its window asked: the question is over, so
    // later guarded clicks are not swallowed by a dialog nobody shows.
    void resetWhileAskingClosesTheDialogAndDropsTheAction()
    {
        UnsavedChangesManager manager;
        manager.setHasUnsavedChanges(true);
        int runs = 0;
        manager.requestNavigation([&] { ++runs; });
        Spies spies(manager);
        manager.reset();
        QVERIFY(!manager.hasUnsavedChanges());
        QVERIFY(!manager.showingDiscardConfirmation());
        QCOMPARE(spies.pending.count(), 1);

        manager.requestNavigation([&] { ++runs; });
        QCOMPARE(runs, 1);
    }

    void discardSurvivesAnActionThatDestroysTheManager()
    {
        auto *manager = new UnsavedChangesManager;
        manager->setHasUnsavedChanges(true);
        manager->requestNavigation([manager] { delete manager; });
        manager->confirmDiscard();
    }

    void settlingSeveralGuards_data()
    {
        QTest::addColumn<QString>("answers");   // one letter per asked guard: d(iscard), c(ancel), r(eset)
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("all discard") << "dd" << true;
        QTest::newRow("cancel in the second") << "dc" << false;
        QTest::newRow("cancel in the first") << "c" << false;
        QTest::newRow("the second form goes away") << "dr" << false;
    }

    // Asked one after the other; until all agreed nothing is discarded, so a
    // stop anywhere leaves every guard with edits still marked.
    void settlingSeveralGuards()
    {
        QFETCH(QString, answers);
        QFETCH(bool, proceeds);
        UnsavedChangesManager first, clean, second;
        first.setHasUnsavedChanges(true);
        second.setHasUnsavedChanges(true);
        QList<UnsavedChangesManager *> presented;
        int proceeded = 0;
        int cancelled = 0;
        UnsavedChangesManager::settleAll({&first, &clean, &second, &first},
                                         [&](UnsavedChangesManager *guard) { presented << guard; },
                                         [&] { ++proceeded; }, [&] { ++cancelled; });
        for (qsizetype index = 0; index < answers.size(); ++index) {
            UnsavedChangesManager *asked = presented.value(index);
            QVERIFY(asked && asked->showingDiscardConfirmation());
            const QChar answer = answers.at(index);
            if (answer == QLatin1Char('d'))
                asked->confirmDiscard();
            else if (answer == QLatin1Char('c'))
                asked->cancelNavigation();
            else
                asked->reset();
            // An agreed guard still holds its edits while the others are asked.
            if (!proceeds && answer == QLatin1Char('d'))
                QVERIFY(asked->hasUnsavedChanges());
        }
        QCOMPARE(presented.size(), answers.size());
        QCOMPARE(proceeded, proceeds ? 1 : 0);
        QCOMPARE(cancelled, proceeds ? 0 : 1);
        QVERIFY(!first.showingDiscardConfirmation() && !second.showingDiscardConfirmation());
        QCOMPARE(first.hasUnsavedChanges(), !proceeds);
        if (!answers.endsWith(QLatin1Char('r')))
            QCOMPARE(second.hasUnsavedChanges(), !proceeds);
        QVERIFY(!clean.hasUnsavedChanges() && !clean.showingDiscardConfirmation());
    }

    // A way out takes the edits on their way first, then decides on what the
    // form holds; an edit the take could not collect may still land, so it asks.
    void requestTakesEditsOnTheirWayFirst_data()
    {
        QTest::addColumn<bool>("landsAsChange");
        QTest::addColumn<bool>("staysOnItsWay");
        QTest::newRow("the edit lands as a change: asks") << true << false;
        QTest::newRow("nothing changed: leaves") << false << false;
        QTest::newRow("still on its way: asks") << false << true;
    }

    void requestTakesEditsOnTheirWayFirst()
    {
        QFETCH(bool, landsAsChange);
        QFETCH(bool, staysOnItsWay);
        const bool asks = landsAsChange || staysOnItsWay;
        UnsavedChangesManager manager;
        FormWithEditOnItsWay form(manager, landsAsChange, staysOnItsWay);
        QVERIFY(manager.mayHaveUnsavedChanges() && !manager.hasUnsavedChanges());
        int ran = 0;
        manager.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 0);
        QVERIFY(!manager.showingDiscardConfirmation());
        QTRY_COMPARE(form.takes, 1);
        QTRY_VERIFY(ran == 1 || manager.showingDiscardConfirmation());
        QCOMPARE(ran, asks ? 0 : 1);
        QCOMPARE(manager.showingDiscardConfirmation(), asks);
        if (staysOnItsWay) {
            // "Discard" gives up what is on its way with the edits.
            manager.confirmDiscard();
            QCOMPARE(ran, 1);
            QVERIFY(!manager.mayHaveUnsavedChanges());
        }

        // A reset gives up what is on its way until the next change test.
        form.onItsWay = true;
        manager.reset();
        QVERIFY(!manager.mayHaveUnsavedChanges());
        manager.setHasUnsavedChanges(false);
        QVERIFY(manager.mayHaveUnsavedChanges());
    }

    // Quitting and signing out take each window's edits on their way once,
    // then ask only the windows whose edits turned out to be changes.
    void settlingTakesEachWindowsEditsOnTheirWayOnce()
    {
        UnsavedChangesManager typed, caretMoved, stillTyping, clean;
        FormWithEditOnItsWay typedForm(typed, true);
        FormWithEditOnItsWay caretForm(caretMoved, false);
        FormWithEditOnItsWay typingForm(stillTyping, true, true);
        QList<UnsavedChangesManager *> presented;
        int proceeded = 0;
        UnsavedChangesManager::settleAll({&typed, &caretMoved, &stillTyping, &clean},
                                         [&](UnsavedChangesManager *guard) { presented << guard; },
                                         [&] { ++proceeded; });
        QTRY_COMPARE(presented.size(), 1);
        QCOMPARE(presented.first(), &typed);
        typed.confirmDiscard();
        QTRY_COMPARE(presented.size(), 2);
        QCOMPARE(presented.last(), &stillTyping);
        stillTyping.confirmDiscard();
        QTRY_COMPARE(proceeded, 1);
        QCOMPARE(presented.size(), 2);
        QCOMPARE(typedForm.takes, 1);
        QCOMPARE(caretForm.takes, 1);
        QCOMPARE(typingForm.takes, 1);
        QVERIFY(!caretMoved.hasUnsavedChanges() && !caretMoved.showingDiscardConfirmation());
    }

    // A sheet's edits count as the window's for as long as the sheet exists;
    // a "Discard" gives them up until the next change test is written.
    void sheetEditsCountAsTheWindows()
    {
        UnsavedChangesManager window;
        bool edited = false;
        auto sheet = std::make_unique<QObject>();
        window.watchSheetEdits(sheet.get(), [&edited] { return edited; });
        QVERIFY(!window.hasUnsavedChanges());
        int ran = 0;
        window.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 1);

        edited = true;
        QVERIFY(window.hasUnsavedChanges() && window.mayHaveUnsavedChanges());
        QVERIFY(!window.unsavedChangesFlag());
        window.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 1);
        QVERIFY(window.showingDiscardConfirmation());
        window.cancelNavigation();
        QVERIFY(window.hasUnsavedChanges());

        // "Discard" runs the way out on what it decided: nothing left to ask about.
        window.requestNavigation([&] {
            ++ran;
            QVERIFY(!window.mayHaveUnsavedChanges());
        });
        window.confirmDiscard();
        QCOMPARE(ran, 2);
        QVERIFY(!window.hasUnsavedChanges());
        // The form writes its change test again: the sheet, still open, counts again.
        window.setHasUnsavedChanges(false);
        QVERIFY(window.hasUnsavedChanges());
        window.reset();
        QVERIFY(!window.hasUnsavedChanges());
        window.setHasUnsavedChanges(false);
        QVERIFY(window.hasUnsavedChanges());

        sheet.reset();
        QVERIFY(!window.hasUnsavedChanges());
    }

    // A "Discard" or a reset gives up the sheets open at that moment and what
    // is on its way to the forms then registered; a sheet or form that comes
    // later counts until it is saved or cancelled.
    void onlyWhatIsOpenIsGivenUp_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("\"Discard\"") << true;
        QTest::newRow("the window closes without asking") << false;
    }

    void onlyWhatIsOpenIsGivenUp()
    {
        QFETCH(bool, discard);
        UnsavedChangesManager window;
        QObject before, after;
        window.watchSheetEdits(&before, [] { return true; });
        FormWithEditOnItsWay leaving(window, false);
        QVERIFY(window.hasUnsavedChanges() && window.hasEditsOnTheirWay());
        if (discard) {
            window.requestNavigation([] {});
            QTRY_VERIFY(window.showingDiscardConfirmation());
            window.confirmDiscard();
        } else {
            window.reset();
        }
        QVERIFY(!window.hasUnsavedChanges());
        QVERIFY(window.gaveUpSheetEdits(&before));
        // What was on its way to the form open then is given up with it.
        leaving.onItsWay = true;
        QVERIFY(!window.hasEditsOnTheirWay());

        // Opened afterwards, with nothing written by a form since.
        bool typed = false;
        window.watchSheetEdits(&after, [&typed] { return typed; });
        QVERIFY(!window.hasUnsavedChanges());
        typed = true;
        QVERIFY(window.hasUnsavedChanges());
        QVERIFY(!window.gaveUpSheetEdits(&after));
        int ran = 0;
        window.requestNavigation([&ran] { ++ran; });
        QTRY_VERIFY(window.showingDiscardConfirmation());
        QCOMPARE(ran, 0);
        window.cancelNavigation();
        FormWithEditOnItsWay coming(window, true);
        QVERIFY(window.hasEditsOnTheirWay());
        // Saved or cancelled: nothing left.
        typed = false;
        coming.onItsWay = false;
        leaving.onItsWay = false;
        QVERIFY(!window.mayHaveUnsavedChanges());
        window.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 1);
    }

    // One form going away (a delete or a create done, the selection cleared)
    // gives up only its own: its flag, what is on its way to it, and a
    // question left open. A sheet open over the window, even one opened while
    // the form was still there, and what is on its way to another form still
    // count.
    void aFormGoingAwayGivesUpOnlyItsOwn()
    {
        UnsavedChangesManager window;
        QObject sheet;
        bool typed = false;
        window.watchSheetEdits(&sheet, [&typed] { return typed; });
        FormWithEditOnItsWay leaving(window, false);
        FormWithEditOnItsWay other(window, false);
        window.setHasUnsavedChanges(true);
        typed = true;
        QSignalSpy cancelled(&window, &UnsavedChangesManager::navigationCancelled);
        window.decideNavigation([] {});
        QVERIFY(window.showingDiscardConfirmation());

        window.formLeft(&leaving);
        QVERIFY(!window.unsavedChangesFlag());
        QVERIFY(!window.showingDiscardConfirmation());
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(!window.gaveUpSheetEdits(&sheet));
        QVERIFY(window.hasUnsavedChanges());
        other.onItsWay = false;
        QVERIFY(!window.hasEditsOnTheirWay());
        other.onItsWay = true;
        QVERIFY(window.hasEditsOnTheirWay());
        other.onItsWay = false;
        typed = false;
        QVERIFY(!window.mayHaveUnsavedChanges());
    }

    // A round whose way out may not happen yet (the desktop session's end)
    // leaves each agreed window holding what it held when asked: the form's
    // flag as it was, a sheet's edits counted, and no mark of its own added.
    void settlingCanLeaveEachWindowAsItWas_data()
    {
        QTest::addColumn<bool>("stayMarked");
        QTest::newRow("given up") << false;
        QTest::newRow("left as it was") << true;
    }

    void settlingCanLeaveEachWindowAsItWas()
    {
        QFETCH(bool, stayMarked);
        UnsavedChangesManager withSheet, withForm;
        bool edited = true;
        QObject sheet;
        withSheet.watchSheetEdits(&sheet, [&edited] { return edited; });
        withForm.setHasUnsavedChanges(true);
        QList<UnsavedChangesManager *> presented;
        int proceeded = 0;
        UnsavedChangesManager::settleAll(
            {&withSheet, &withForm}, [&](UnsavedChangesManager *guard) { presented << guard; },
            [&] { ++proceeded; }, {},
            stayMarked ? UnsavedChangesManager::Agreed::StayMarked : UnsavedChangesManager::Agreed::GiveUp);
        withSheet.confirmDiscard();
        withForm.confirmDiscard();
        QCOMPARE(proceeded, 1);
        QCOMPARE(presented.size(), 2);
        QCOMPARE(withForm.hasUnsavedChanges(), stayMarked);
        QVERIFY(withSheet.hasUnsavedChanges() && !withSheet.unsavedChangesFlag());
        QVERIFY(!withSheet.gaveUpSheetEdits(&sheet));
        edited = false;
        QVERIFY(!withSheet.hasUnsavedChanges());
    }

    // A sign-out asks the window whose only edits are in a sheet; agreed, then
    // cancelled in another window, it stays guarded by the sheet alone, with
    // no mark of its own left behind once the sheet's edits are gone.
    void settlingAsksAboutSheetEdits()
    {
        UnsavedChangesManager withSheet, withForm;
        bool edited = true;
        QObject sheet;
        withSheet.watchSheetEdits(&sheet, [&edited] { return edited; });
        withForm.setHasUnsavedChanges(true);
        QList<UnsavedChangesManager *> presented;
        int cancelled = 0;
        UnsavedChangesManager::settleAll({&withSheet, &withForm},
                                         [&](UnsavedChangesManager *guard) { presented << guard; }, [] {},
                                         [&] { ++cancelled; });
        QCOMPARE(presented, QList<UnsavedChangesManager *>{&withSheet});
        withSheet.confirmDiscard();
        QCOMPARE(presented.size(), 2);
        QVERIFY(withSheet.hasUnsavedChanges());
        withForm.cancelNavigation();
        QCOMPARE(cancelled, 1);
        QVERIFY(withSheet.hasUnsavedChanges());
        edited = false;
        QVERIFY(!withSheet.hasUnsavedChanges());
    }

    // The forms on screen are asked about their edits whenever the guard is:
    // an edit no one told the guard about still counts, and its observers
    // hear of what changed when a form says its edits changed.
    void formsAreAskedAboutTheirEdits()
    {
        UnsavedChangesManager window;
        Spies spies(window);
        bool edited = false;
        auto form = std::make_unique<QObject>();
        window.watchFormEdits(form.get(), [&edited] { return edited; });
        QVERIFY(!window.hasUnsavedChanges());
        edited = true;
        QVERIFY(window.hasUnsavedChanges() && !window.unsavedChangesFlag());
        window.formEditsChanged(form.get());
        window.formEditsChanged(form.get());
        QCOMPARE(spies.unsaved.count(), 1);
        int ran = 0;
        window.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 0);
        window.cancelNavigation();
        // Writing the flag false leaves what the form holds counted.
        window.setHasUnsavedChanges(false);
        QVERIFY(window.hasUnsavedChanges());
        QCOMPARE(spies.unsaved.count(), 1);

        window.formLeft(form.get());
        QVERIFY(!window.hasUnsavedChanges());
        QCOMPARE(spies.unsaved.count(), 2);
        QCOMPARE(spies.unsaved.last().at(0).toBool(), false);
        window.watchFormEdits(form.get(), [&edited] { return edited; });
        QVERIFY(window.hasUnsavedChanges());
        form.reset();
        QVERIFY(!window.hasUnsavedChanges());
    }

    // "Discard" gives up what the forms open then hold. A form the way out
    // leaves on screen (its own row chosen again) drops those edits, once;
    // one it takes away drops nothing, and neither does one a round across
    // windows keeps guarded until every window agreed, nor one after "Cancel".
    void discardLeavesNoEditsOnScreen_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<int>("drops");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("the form stays") << QStringLiteral("stays") << 1 << false;
        QTest::newRow("the form goes") << QStringLiteral("goes") << 0 << false;
        QTest::newRow("a quit still asking another window") << QStringLiteral("round") << 0 << true;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << 0 << true;
    }

    void discardLeavesNoEditsOnScreen()
    {
        QFETCH(QString, wayOut);
        QFETCH(int, drops);
        QFETCH(bool, guarded);
        UnsavedChangesManager window, other;
        QObject form;
        bool edited = true;
        int dropped = 0;
        const auto watch = [&] {
            window.watchFormEdits(&form, [&edited] { return edited; }, [&] {
                ++dropped;
                edited = false;
                window.formEditsChanged(&form);
            });
        };
        watch();
        if (wayOut == u"round") {
            other.setHasUnsavedChanges(true);
            UnsavedChangesManager::settleAll({&window, &other}, {}, [] {});
        } else {
            window.requestNavigation([&] {
                QVERIFY(!window.mayHaveUnsavedChanges());
                if (wayOut == u"goes")
                    window.formLeft(&form);
            });
        }
        QVERIFY(window.showingDiscardConfirmation());
        if (wayOut == u"cancel")
            window.cancelNavigation();
        else
            window.confirmDiscard();
        QCOMPARE(dropped, drops);
        QCOMPARE(window.hasUnsavedChanges(), guarded);
        if (wayOut == u"goes")
            return;
        // What is typed next counts, whatever the form held before.
        edited = true;
        window.formEditsChanged(&form);
        QVERIFY(window.hasUnsavedChanges());
        QCOMPARE(dropped, drops);
    }

    // A reset gives up what the forms open then hold; a form it left on
    // screen counts again from its next change on, also when its change
    // test did not flip (it held edits before and after).
    void aFormAResetLeftCountsFromItsNextChange()
    {
        UnsavedChangesManager window;
        QObject form;
        window.watchFormEdits(&form, [] { return true; });
        window.reset();
        QVERIFY(!window.hasUnsavedChanges());
        window.formEditsChanged(&form);
        QVERIFY(window.hasUnsavedChanges());
        int ran = 0;
        window.requestNavigation([&ran] { ++ran; });
        QCOMPARE(ran, 0);
        QVERIFY(window.showingDiscardConfirmation());
    }

    // A window's content finds the guard serving it up its parents, and none
    // once that guard is gone.
    void sheetsFindTheirWindowsGuard()
    {
        auto window = std::make_unique<QObject>();
        QObject *content = new QObject(window.get());
        QObject *sheet = new QObject(content);
        QCOMPARE(UnsavedChangesManager::of(sheet), nullptr);
        auto guard = std::make_unique<UnsavedChangesManager>();
        guard->serve(content);
        QCOMPARE(UnsavedChangesManager::of(sheet), guard.get());
        QCOMPARE(UnsavedChangesManager::of(window.get()), nullptr);
        guard.reset();
        QCOMPARE(UnsavedChangesManager::of(sheet), nullptr);

        UnsavedChangesManager other;
        other.serve(window.get());
        QCOMPARE(UnsavedChangesManager::of(sheet), &other);
        window.reset();
        QCOMPARE(UnsavedChangesManager::of(&other), nullptr);
    }

    void settlingWithoutEditsProceedsAtOnce()
    {
        UnsavedChangesManager clean;
        int proceeded = 0;
        UnsavedChangesManager::settleAll({&clean, nullptr}, {}, [&] { ++proceeded; });
        QCOMPARE(proceeded, 1);
    }
};

QTEST_GUILESS_MAIN(TestUnsavedChangesManager)
#include "tst_unsavedchangesmanager.moc"
