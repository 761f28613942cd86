/*
 * Types and clicks through the sign-in screen inside a real ContentView and checks which screen,
 * message and auth state come out. Each test gets its own client, auth manager and view from
 * init(), and most then go through requestCode() and enterCode(), with the code read straight from
 * DevBackend. Replies arrive through the event loop, so the QTRY_ macros wait for them, while a
 * plain QCOMPARE or QVERIFY demands that the effect is already there.
 */
#include "app/ContentView.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "services/AuthManager.h"
#include "support/DevBackend.h"
#include "support/PostFormFixture.h"
#include "views/login/LoginView.h"
#include "views/login/WebsiteRow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// The sign-in screen and the root view driven like a person would, against
// the local backend.
class TestSignInFlow : public QObject
{
    Q_OBJECT
private:
    // Declared in order of dependence: the manager refers to the client and the view's environment
    // points to the manager.
    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<AuthManager> m_authManager;
    std::unique_ptr<ContentView> m_view;

    // Looks the widget up under the current screen on every call, so after a screen change it
    // searches the new one. Gives null when no descendant has both the name and the type T.
    template<class T = QWidget>
    T *child(const char *name) const
    {
        return m_view->currentScreen()->findChild<T *>(QLatin1String(name));
    }

    // Returns once the code step shows, so a caller can then read the latest code. A failed check
    // in here leaves only this helper: the failure is recorded, but the calling test runs on.
    void requestCode(const QString &email)
    {
        QTRY_COMPARE(m_view->currentScreen()->objectName(), QStringLiteral("loginView"));
        auto *field = child<QLineEdit>("emailField");
        // keyClicks adds to what the field holds, and the address stays there when a test comes
        // back from the code step.
        field->clear();
        QTest::keyClicks(field, email);
        QTest::mouseClick(child<QPushButton>("continueButton"), Qt::LeftButton);
        QTRY_VERIFY(child("codeStep")->isVisible());
        QCOMPARE(child<QLabel>("sentToEmail")->text(), email);
    }

    // Types without clearing first, so the code field must be empty. It returns right after the
    // click, before any reply: the caller has to wait for the outcome.
    void enterCode(const QString &code)
    {
        QTest::keyClicks(child<QLineEdit>("codeField"), code);
        auto *verify = child<QPushButton>("verifyButton");
        QVERIFY(verify->isEnabled());
        QTest::mouseClick(verify, Qt::LeftButton);
    }

    // Null when no alert is showing. A hidden alert counts as gone even if its widget still
    // exists.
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
        DevBackend::reset();
        // A new in-memory store each time, so a session from one test is not carried into the
        // next, which expects to start at the login view.
        m_client = std::make_unique<BackendClient>(QUrl(DevBackend::url()), DevBackend::anonKey(),
                                                   std::make_unique<MemorySessionStore>());
        m_authManager = std::make_unique<AuthManager>(*m_client);
        m_view = std::make_unique<ContentView>(ViewEnvironment{m_authManager.get()});
        m_view->resize(900, 700);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        // The view goes first and the client last, so nothing outlives the object it refers to.
        m_view.reset();
        m_authManager.reset();
        m_client.reset();
    }

    void codeLeadsToTheSelectorAndARowToTheHome()
    {
        requestCode(QStringLiteral("admin@example.com"));
        enterCode(DevBackend::latestCode(QStringLiteral("admin@example.com")));
        QTRY_COMPARE(m_view->currentScreen()->objectName(), QStringLiteral("websiteSelector"));
        QCOMPARE(child<QLabel>("welcomeLabel")->text(), QStringLiteral("Welcome, Ada!"));
        const QList<WebsiteRow *> rows = m_view->currentScreen()->findChildren<WebsiteRow *>();
        QCOMPARE(rows.size(), 2);

        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        // No waiting here: the click itself must have set the state and swapped the screen by the
        // time it returns.
        QCOMPARE(m_authManager->authState().kind(), AuthState::Case::Ready);
        QCOMPARE(m_authManager->authState().websiteWithPermission().website.title, QStringLiteral("Fern & Field Journal"));
        QCOMPARE(m_view->currentScreen()->objectName(), QStringLiteral("homeView"));
    }

    void wrongCodeClearsTheFieldAndSaysSo()
    {
        requestCode(QStringLiteral("admin@example.com"));
        const QString code = DevBackend::latestCode(QStringLiteral("admin@example.com"));
        // Certain to differ from the real code: 482913 gives 000000, and 000000 gives 111111.
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        enterCode(wrong);
        QTRY_COMPARE(child<QLabel>("errorLabel")->text(), QStringLiteral("Invalid code. Please try again."));
        QVERIFY(child("errorRow")->isVisible());
        QCOMPARE(child<QLineEdit>("codeField")->text(), QString());
        QVERIFY(!child<QPushButton>("verifyButton")->isEnabled());
        QCOMPARE(qobject_cast<LoginView *>(m_view->currentScreen())->email(), QStringLiteral("admin@example.com"));

        // Back to the first step: the address stays, the message goes.
        QTest::mouseClick(child<QPushButton>("differentEmailButton"), Qt::LeftButton);
        QVERIFY(child("emailStep")->isVisible());
        QVERIFY(!child("codeStep")->isVisible());
        QVERIFY(!child("errorRow")->isVisible());
        QCOMPARE(child<QLineEdit>("emailField")->text(), QStringLiteral("admin@example.com"));
    }

    // Return sends nothing in either field: only "Continue with Email" asks
    // for a code and only "Verify Code" verifies it.
    void returnInEitherFieldSendsNothing()
    {
        // A widget reports hasFocus() only in the active window, so the focus checks below depend
        // on this.
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_COMPARE(m_view->currentScreen()->objectName(), QStringLiteral("loginView"));
        auto *login = qobject_cast<LoginView *>(m_view->currentScreen());
        auto *email = child<QLineEdit>("emailField");
        QTRY_VERIFY(email->hasFocus());
        QTest::keyClicks(email, QStringLiteral("admin@example.com"));
        // Emptied before Return is pressed, so the count of one /otp request below covers both the
        // key and the click.
        DevBackend::clearRequestLog();
        QTest::keyClick(email, Qt::Key_Return);
        QVERIFY(child("emailStep")->isVisible());
        QVERIFY(!login->isLoading());
        // The button's request, sent after the key, is the only one.
        QTest::mouseClick(child<QPushButton>("continueButton"), Qt::LeftButton);
        QTRY_VERIFY(child("codeStep")->isVisible());
        QCOMPARE(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/otp")).size(), 1);
        auto *code = child<QLineEdit>("codeField");
        QTRY_VERIFY(code->hasFocus());

        // A whole code, right or wrong, with the button enabled: Return leaves it as typed.
        const QString right = DevBackend::latestCode(QStringLiteral("admin@example.com"));
        const QString wrong = right == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // The right code comes last because it stays in the field for the click after the loop,
        // which must sign in with it.
        for (const QString &typed : {wrong, right}) {
            code->clear();
            QTest::keyClicks(code, typed);
            QVERIFY(child<QPushButton>("verifyButton")->isEnabled());
            QTest::keyClick(code, Qt::Key_Return);
            QVERIFY(!login->isLoading());
            QCOMPARE(code->text(), typed);
            QVERIFY(!child("errorRow")->isVisible());
            QVERIFY(code->hasFocus());
        }
        QTest::mouseClick(child<QPushButton>("verifyButton"), Qt::LeftButton);
        QTRY_COMPARE(m_view->currentScreen()->objectName(), QStringLiteral("websiteSelector"));
        // One request for three attempts: neither Return sent a code, only the click did.
        QCOMPARE(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/verify")).size(), 1);
    }

    void wrongCodeAfterAClickPutsTheFocusBackInTheField()
    {
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        requestCode(QStringLiteral("admin@example.com"));
        const QString code = DevBackend::latestCode(QStringLiteral("admin@example.com"));
        enterCode(code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QTRY_VERIFY(child("errorRow")->isVisible());
        QTRY_VERIFY(child<QLineEdit>("codeField")->hasFocus());
    }

    void failedCompletionShowsTheAlertOverTheSignInScreen()
    {
        requestCode(QStringLiteral("user@example.com"));
        // Kept to compare by identity: the same screen object must still be there, not a new one
        // of the same name.
        QWidget *login = m_view->currentScreen();
        enterCode(DevBackend::latestCode(QStringLiteral("user@example.com")));
        QMessageBox *alert = nullptr;
        // The assignment is evaluated again on each try, so the pointer is set once the alert
        // shows.
        QTRY_VERIFY((alert = visibleAlert()));
        QCOMPARE(alert->text(),
                 QStringLiteral("You don't have admin access to any websites. This app is for website administrators only."));
        QCOMPARE(m_view->currentScreen(), login);
        alert->buttons().first()->click();
        QTRY_VERIFY(!visibleAlert());
        QCOMPARE(m_view->currentScreen(), login);

        // A session remains from that sign-in; a wrong code must still say so.
        QVERIFY(m_client->auth().currentSession().has_value());
        QTRY_VERIFY(child<QPushButton>("verifyButton") && !qobject_cast<LoginView *>(login)->isLoading());
        QTest::mouseClick(child<QPushButton>("differentEmailButton"), Qt::LeftButton);
        // Only the backend starts over; the client and the view live on, and the second request
        // goes through them.
        DevBackend::reset();
        requestCode(QStringLiteral("user@example.com"));
        const QString code = DevBackend::latestCode(QStringLiteral("user@example.com"));
        enterCode(code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QTRY_COMPARE(child<QLabel>("errorLabel")->text(), QStringLiteral("Invalid code. Please try again."));
    }
};

// Supplies main() with a QApplication and runs each private slot as a test, with init() and
// cleanup() around it.
QTEST_MAIN(TestSignInFlow)
#include "tst_signinflow.moc"
