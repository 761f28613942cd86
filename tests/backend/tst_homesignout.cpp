/*
 * Drives the real main window against the local backend, signing in by emailed code and leaving
 * the home screen again by signing out or by switching website. The auth manager, the
 * unsaved-changes guard and the window are made once and shared by all the tests, so each test has
 * to end signed out for the next sign-in to start from the login screen. Both tests answer the
 * discard dialog twice, first "Cancel" and then "Discard", and compare the screen, the auth state
 * and the guard after each answer. The sign-out test also counts logout requests in the backend's
 * log.
 */
#include "app/ContentView.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "services/AuthManager.h"
#include "support/AppFixtures.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "views/home/AccountMenuButton.h"
#include "views/home/HomeView.h"
#include "views/login/LoginView.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Counts the logged requests that match on method, path and the exact query, so a logout with a
// narrower scope than global counts as none.
int logoutRequests()
{
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QLatin1String("method")).toString() == QLatin1String("POST")
            && request.value(QLatin1String("path")).toString() == QLatin1String("/auth/v1/logout")
            && request.value(QLatin1String("query")).toString() == QLatin1String("scope=global"))
            ++count;
    }
    return count;
}


QMessageBox *discardDialog(HomeView *home)
{
    return home->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
}

// False both while no dialog exists and while one exists but is hidden, so it can be polled from
// the moment the action is triggered.
bool discardDialogShown(HomeView *home)
{
    return discardDialog(home) && discardDialog(home)->isVisible();
}

// Neither the dialog nor the button is checked for null: wait for discardDialogShown() first and
// pass an object name the dialog has.
void answerDiscardDialog(HomeView *home, const QString &button)
{
    discardDialog(home)->findChild<QPushButton *>(button)->click();
}

} // namespace

// The account menu against the local backend: the whole window, from a real
// sign-in to the sign-in screen again.
class TestHomeSignOut : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<AuthManager> authManager;
    // The tests set its flag directly instead of editing a form; the window reaches the same
    // object through its ViewEnvironment.
    std::unique_ptr<UnsavedChangesManager> guard;
    std::unique_ptr<PopoutWindowTracker> tracker;
    std::unique_ptr<ContentView> content;

    // Returns null if the home screen never appears, so callers check the result before using it.
    HomeView *signInAndOpenHome(const QString &email)
    {
        QCoro::waitFor(authManager->sendOTP(email));
        // The code is read only after sendOTP() has finished, since it does not exist before.
        QCoro::waitFor(authManager->verifyCode(email, DevBackend::latestCode(email)));
        // The QTRY macros leave the enclosing function with a plain return on failure, which does
        // not compile in one that returns a pointer; the lambda gives them a void function to
        // leave.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(authManager->authState().kind() == AuthState::Case::Ready
                                         || authManager->authState().kind() == AuthState::Case::NeedsWebsiteSelection,
                                     10000);
        }();
        // An account with several websites stops here, so the first one is chosen in code and the
        // selection screen is not used.
        if (authManager->authState().kind() == AuthState::Case::NeedsWebsiteSelection) {
            const AuthState &state = authManager->authState();
            authManager->setAuthState(AuthState::ready(state.user(), state.websites().first()));
        }
        HomeView *home = nullptr;
        // The cast is repeated on each poll and its last result stays in home.
        [&] { QTRY_VERIFY((home = qobject_cast<HomeView *>(content->currentScreen()))); }();
        return home;
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
        // Set before the manager gets its client: a store in memory starts empty, which the wait
        // for Unauthenticated below relies on.
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
        authManager = std::make_unique<AuthManager>(backendClient());
        guard = std::make_unique<UnsavedChangesManager>();
        tracker = std::make_unique<PopoutWindowTracker>();
        content = std::make_unique<ContentView>(ViewEnvironment{authManager.get(), guard.get(), tracker.get(), false});
        content->resize(1200, 800);
        content->show();
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
        QTRY_VERIFY_WITH_TIMEOUT(authManager->authState().kind() == AuthState::Case::Unauthenticated, 10000);
    }


    void cleanupTestCase()
    {
        // The window goes first because its environment holds plain pointers to the other three.
        content.reset();
        tracker.reset();
        guard.reset();
        authManager.reset();
    }

    void signOutEndsEverySessionAndShowsTheSignInScreen_data()
    {
        QTest::addColumn<int>("serverStatus"); // 0: the server answers normally
        QTest::newRow("server answers") << 0;
        QTest::newRow("server fails") << 500;
    }

    // Both rows expect the same end: even when the server answers the logout with 500, the local
    // session is gone and the login screen shows.
    void signOutEndsEverySessionAndShowsTheSignInScreen()
    {
        QFETCH(int, serverStatus);
        HomeView *home = signInAndOpenHome(QStringLiteral("editor@example.com"));
        QVERIFY(home);
        // One website: no way to switch.
        QVERIFY(!AppFixtures::accountMenuAction(home, QStringLiteral("switchWebsiteAction")));
        if (serverStatus)
            DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/auth/v1/logout"), serverStatus);
        // Without this, the logout logged by the first row would still be there in the second, and
        // the count of 0 after "Cancel" would fail.
        DevBackend::clearRequestLog();

        // Unsaved edits are asked about first; "Cancel" keeps them and the session.
        guard->setHasUnsavedChanges(true);
        // The dialog must not block in exec(), or trigger() would not return and nothing could
        // press its buttons.
        AppFixtures::accountMenuAction(home, QStringLiteral("signOutAction"))->trigger();
        QTRY_VERIFY(discardDialogShown(home));
        answerDiscardDialog(home, QStringLiteral("cancelButton"));
        QCOMPARE(content->currentScreen(), home);
        QVERIFY(guard->hasUnsavedChanges());
        QVERIFY(backendClient().auth().currentSession());
        QCOMPARE(logoutRequests(), 0);

        // "Discard" signs out.
        AppFixtures::accountMenuAction(home, QStringLiteral("signOutAction"))->trigger();
        QTRY_VERIFY(discardDialogShown(home));
        answerDiscardDialog(home, QStringLiteral("discardButton"));
        QTRY_VERIFY(qobject_cast<LoginView *>(content->currentScreen()));
        QVERIFY(!guard->showingDiscardConfirmation());
        QVERIFY(!guard->hasUnsavedChanges());
        // Polled, since the login screen can appear before the request is logged.
        QTRY_COMPARE(logoutRequests(), 1);
        QTRY_VERIFY(!backendClient().auth().currentSession());
    }

    void switchWebsiteOffersEveryAdminWebsite()
    {
        HomeView *home = signInAndOpenHome(QStringLiteral("admin@example.com"));
        QVERIFY(home);
        QAction *switchWebsite = AppFixtures::accountMenuAction(home, QStringLiteral("switchWebsiteAction"));
        QVERIFY(switchWebsite);
        // With unsaved edits the website stays until "Discard".
        guard->setHasUnsavedChanges(true);
        switchWebsite->trigger();
        QTRY_VERIFY(discardDialogShown(home));
        answerDiscardDialog(home, QStringLiteral("cancelButton"));
        QCOMPARE(authManager->authState().kind(), AuthState::Case::Ready);
        QCOMPARE(content->currentScreen(), home);
        switchWebsite = AppFixtures::accountMenuAction(home, QStringLiteral("switchWebsiteAction"));
        switchWebsite->trigger();
        QTRY_VERIFY(discardDialogShown(home));
        answerDiscardDialog(home, QStringLiteral("discardButton"));
        QVERIFY(!guard->hasUnsavedChanges());
        // Compared without waiting, so the state has to change within the click itself; only the
        // screen below is given time to follow.
        QCOMPARE(authManager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        QCOMPARE(authManager->authState().websites().size(), 2);
        QTRY_VERIFY(!qobject_cast<HomeView *>(content->currentScreen()));
        // With the home screen gone there is no account menu to use, so the session is ended
        // through the client, and the window must follow it to the login screen.
        QCoro::waitFor(backendClient().auth().signOut());
        QTRY_VERIFY(qobject_cast<LoginView *>(content->currentScreen()));
    }
};

QTEST_MAIN(TestHomeSignOut)
#include "tst_homesignout.moc"
