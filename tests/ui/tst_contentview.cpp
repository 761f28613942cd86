/*
 * Puts ContentView and WebsiteSelectorView through sign-in states and error messages and checks
 * what appears on screen. A test builds its view on the fixture's AuthManager, sets states or
 * errors directly on that manager, and then looks up widgets by object name. Screens are compared
 * right after setAuthState, so the switch has to happen inside that call; the first screen and the
 * alert are polled for, since they may need turns of the event loop. Comparing widget pointers,
 * not just names, shows whether a screen was kept or rebuilt.
 */
#include "components/widgets/Badge.h"
#include "app/ContentView.h"
#include "services/AuthManager.h"
#include "support/ShellFixtures.h"
#include "views/login/LoginView.h"
#include "views/login/WebsiteIcon.h"
#include "views/login/WebsiteRow.h"
#include "views/login/WebsiteSelectorView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace ShellFixtures;

// Qt Test calls init() before and cleanup() after each test function, so no state or error message
// carries over from one test to the next.
class TestContentView : public QObject
{
    Q_OBJECT
private:
    // The manager is constructed with a reference to this client, so the client is declared first
    // and destroyed last.
    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<AuthManager> m_authManager;

    // Hands out a bare pointer without ownership. A view built from it has to be gone before
    // cleanup() resets the manager, which holds as long as tests keep their views on the stack.
    ViewEnvironment environment() { return ViewEnvironment{m_authManager.get()}; }

    // A message box is a window of its own, so the search covers the application's top-level
    // widgets rather than the view's children. A hidden box counts as none, which lets the same
    // function wait for the alert to appear and to go away.
    static QMessageBox *visibleAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("errorAlert") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    }

private slots:
    void init()
    {
        // The client comes first because the next line dereferences it.
        m_client = offlineClient();
        m_authManager = std::make_unique<AuthManager>(*m_client);
    }

    void cleanup()
    {
        // Reverse order of init(): the manager goes while its client still exists.
        m_authManager.reset();
        m_client.reset();
    }

    void showsOneScreenPerState()
    {
        ContentView view(environment());
        view.show();
        // No state has been set yet, so this checks where a new manager leads by itself, and
        // allows time for it.
        QTRY_COMPARE(view.currentScreen()->objectName(), QStringLiteral("loginView"));

        m_authManager->setAuthState(AuthState::loading());
        QCOMPARE(view.currentScreen()->objectName(), QStringLiteral("loadingSplash"));
        QCOMPARE(view.currentScreen()->findChild<QLabel *>(QStringLiteral("splashMessage"))->text(),
                 QStringLiteral("Loading..."));
        QCOMPARE(view.currentScreen()->findChild<QLabel *>(QStringLiteral("splashTitle"))->text(),
                 QStringLiteral("Larkspindle"));

        const AppUser ada = user(1, QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
        const auto one = website(11, 1, QStringLiteral("One"));
        const auto two = website(12, 2, QStringLiteral("Two"));
        m_authManager->setAuthState(AuthState::needsWebsiteSelection(ada, {one, two}));
        QCOMPARE(view.currentScreen()->objectName(), QStringLiteral("websiteSelector"));

        // The second website is chosen, so the title "Two" below shows that the home screen uses
        // the chosen website and not simply the first of the list.
        m_authManager->setAuthState(AuthState::ready(ada, two));
        QCOMPARE(view.currentScreen()->objectName(), QStringLiteral("homeView"));
        QCOMPARE(view.currentScreen()->findChild<QLabel *>(QStringLiteral("homeWebsiteTitle"))->text(),
                 QStringLiteral("Two"));

        m_authManager->setAuthState(AuthState::unauthenticated());
        QCOMPARE(view.currentScreen()->objectName(), QStringLiteral("loginView"));
    }

    void signInScreenKeepsItsStateWhileSignedOut()
    {
        ContentView view(environment());
        view.show();
        QTRY_COMPARE(view.currentScreen()->objectName(), QStringLiteral("loginView"));
        // Kept so that the later comparison can tell the same widget from a new one with the same
        // name.
        QWidget *login = view.currentScreen();
        QTest::keyClicks(login->findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.c"));

        // Setting the state that already holds must not rebuild the screen, or the typed address
        // would be lost.
        m_authManager->setAuthState(AuthState::unauthenticated());
        QCOMPARE(view.currentScreen(), login);
        QCOMPARE(qobject_cast<LoginView *>(login)->email(), QStringLiteral("a@b.c"));

        // After leaving and coming back the screen starts afresh.
        m_authManager->setAuthState(AuthState::loading());
        // The screen is fetched again below because the old pointer may no longer be valid once
        // the loading screen has taken its place.
        m_authManager->setAuthState(AuthState::unauthenticated());
        QCOMPARE(qobject_cast<LoginView *>(view.currentScreen())->email(), QString());
    }

    void errorAlertShowsOverAnyScreenAndOKClearsIt()
    {
        ContentView view(environment());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_authManager->setAuthState(AuthState::ready(user(1, QStringLiteral("a@example.com")),
                                                     website(11, 1, QStringLiteral("One"))));
        QWidget *home = view.currentScreen();

        m_authManager->setErrorMessage(QStringLiteral("No account found. Please contact support."));
        QMessageBox *alert = nullptr;
        // QTRY_VERIFY evaluates its expression again on each poll, so the assignment repeats the
        // search and leaves the box that was found in `alert`. The inner parentheses mark the
        // assignment as intended.
        QTRY_VERIFY((alert = visibleAlert()));
        QCOMPARE(alert->windowTitle(), QStringLiteral("Error"));
        QCOMPARE(alert->text(), QStringLiteral("No account found. Please contact support."));
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));

        // From here on `alert` is not used, as the box may be deleted once closed; visibleAlert()
        // searches afresh.
        alert->buttons().first()->click();
        QTRY_VERIFY(!visibleAlert());
        // Closing the box has to reach the manager too, and the screen beneath must still be the
        // same object.
        QCOMPARE(m_authManager->errorMessage(), std::nullopt);
        QCOMPARE(view.currentScreen(), home);
    }

    void dismissingTheAlertAnyWayClearsTheMessage()
    {
        ContentView view(environment());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_authManager->setErrorMessage(QStringLiteral("Failed to load user data: boom"));
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = visibleAlert()));
        // Escape closes the box without a click on its button, so clearing the message must not
        // depend on the button's own click signal.
        QTest::keyClick(alert, Qt::Key_Escape);
        QTRY_VERIFY(!visibleAlert());
        QCOMPARE(m_authManager->errorMessage(), std::nullopt);
    }

    void selectorListsWebsitesInOrder()
    {
        const auto b = website(8, 2, QStringLiteral("Beta"), PermissionType::Admin,
                               QStringLiteral("http://127.0.0.1:9/icon.png"));
        const auto a = website(3, 1, QStringLiteral("alpha"), PermissionType::Admin, QString());
        const auto c = website(5, 3, QStringLiteral("Gamma"), PermissionType::User, QStringLiteral("not a url"));
        // The ids run 8, 3, 5, the second arguments 2, 1, 3 and the titles Beta, alpha, Gamma.
        // None of these is sorted, so finding the rows in this order shows that the selector keeps
        // the order it was given. The user has no name, hence "Welcome, there!".
        WebsiteSelectorView selector(environment(), user(1, QStringLiteral("u@example.com")), {b, a, c});
        selector.show();

        QCOMPARE(selector.findChild<QLabel *>(QStringLiteral("welcomeLabel"))->text(), QStringLiteral("Welcome, there!"));
        QCOMPARE(selector.findChild<QLabel *>(QStringLiteral("selectPrompt"))->text(),
                 QStringLiteral("Select a website to manage"));
        // findChildren follows the object tree, so this order is that of the row widgets as
        // children, not of their positions on screen.
        const QList<WebsiteRow *> rows = selector.findChildren<WebsiteRow *>();
        QCOMPARE(rows.size(), 3);
        QStringList titles, names, badges;
        for (WebsiteRow *row : rows) {
            titles << row->findChild<QLabel *>(QStringLiteral("websiteTitle"))->text();
            names << row->objectName();
            badges << row->findChild<Badge *>(QStringLiteral("permissionBadge"))->text();
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("Gamma")}));
        QCOMPARE(names, (QStringList{QStringLiteral("websiteRow_8"), QStringLiteral("websiteRow_3"),
                                     QStringLiteral("websiteRow_5")}));
        QCOMPARE(badges, (QStringList{QStringLiteral("Admin"), QStringLiteral("Admin"), QStringLiteral("User")}));

        // Icons: an unreachable image spins, then falls back to the letter.
        auto *betaIcon = rows[0]->findChild<WebsiteIcon *>();
        // Checked without waiting: these two rows have no usable picture address, so the letter
        // must be there from the start. The letter is the title's first in upper case, "alpha"
        // giving "A".
        QCOMPARE(rows[1]->findChild<WebsiteIcon *>()->content(), WebsiteIcon::Content::LetterTile);
        QCOMPARE(rows[1]->findChild<WebsiteIcon *>()->letter(), QStringLiteral("A"));
        QCOMPARE(rows[2]->findChild<WebsiteIcon *>()->content(), WebsiteIcon::Content::LetterTile);
        QTRY_COMPARE(betaIcon->content(), WebsiteIcon::Content::LetterTile);
        QCOMPARE(betaIcon->letter(), QStringLiteral("B"));
    }

    // The user and websites reach the manager through setAuthState alone, with no sign-in before
    // it. A click on a row must then leave the state, the screen and the error message as they
    // were.
    void choosingARowWithoutACachedUserChangesNothing()
    {
        ContentView view(environment());
        view.show();
        QTRY_COMPARE(view.currentScreen()->objectName(), QStringLiteral("loginView"));
        const AppUser ada = user(1, QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
        m_authManager->setAuthState(AuthState::needsWebsiteSelection(
            ada, {website(11, 1, QStringLiteral("One")), website(12, 2, QStringLiteral("Two"))}));
        QWidget *selector = view.currentScreen();
        QCOMPARE(selector->findChild<QLabel *>(QStringLiteral("welcomeLabel"))->text(), QStringLiteral("Welcome, Ada!"));

        // The click goes to the row widget itself, found by the website's id in its object name.
        QTest::mouseClick(selector->findChild<WebsiteRow *>(QStringLiteral("websiteRow_12")), Qt::LeftButton);
        QCOMPARE(m_authManager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        QCOMPARE(view.currentScreen(), selector);
        QCOMPARE(m_authManager->errorMessage(), std::nullopt);
    }
};

// The class is declared in a source file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
