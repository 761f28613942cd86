#include "services/UnsavedChangesManager.h"

#include <QSignalSpy>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestUnsavedChangesManager)
#include "tst_unsavedchangesmanager.moc"
