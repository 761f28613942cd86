/*
 * Drives the sign-in screen through its child widgets, found by object name, with an
 * authentication manager built on an offline client. init() makes a new client and manager for
 * each test and data row, and cleanup() takes them down, so no sign-in state passes from one to
 * the next. The tests cover the texts of both steps, when the buttons are enabled, the filter on
 * the code field and the way back after a failed send. The last one samples pixels of the logo.
 */
#include "services/AuthManager.h"
#include "support/ShellFixtures.h"
#include "views/login/LoginView.h"
#include "views/login/LogoImage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The sign-in screen against a backend that cannot be reached; the flows
// that need the real backend live in the backend tests.
class TestLoginView : public QObject
{
    Q_OBJECT
private:
    // The manager is built from the client, so the client is made first and must go last. The
    // order of these two members gives the same order of destruction.
    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<AuthManager> m_authManager;

    // Ends the whole run when the name is unknown, so callers can use the result without a null
    // check.
    template<class T>
    static T *child(QWidget *view, const char *name)
    {
        auto *widget = view->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget named %s", name);
        return widget;
    }

private slots:
    void init()
    {
        m_client = ShellFixtures::offlineClient();
        m_authManager = std::make_unique<AuthManager>(*m_client);
    }

    void cleanup()
    {
        // The manager goes before the client it was built on.
        m_authManager.reset();
        m_client.reset();
    }

    void showsTheEmailStepWithItsTexts()
    {
        LoginView view(ViewEnvironment{m_authManager.get()});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QCOMPARE(child<QLabel>(&view, "loginTitle")->text(), QStringLiteral("Larkspindle"));
        QCOMPARE(child<QLabel>(&view, "loginSubtitle")->text(), QStringLiteral("Simple Markdown CMS"));
        QCOMPARE(child<QLabel>(&view, "loginPrompt")->text(), QStringLiteral("Sign in to manage your websites"));
        QCOMPARE(child<QLabel>(&view, "emailLabel")->text(), QStringLiteral("Email Address"));
        QCOMPARE(child<QLineEdit>(&view, "emailField")->placeholderText(), QStringLiteral("Enter your email"));
        QCOMPARE(child<QPushButton>(&view, "continueButton")->text(), QStringLiteral("Continue with Email"));
        QVERIFY(child<QWidget>(&view, "emailStep")->isVisible());
        QVERIFY(!child<QWidget>(&view, "codeStep")->isVisible());
        QVERIFY(!child<QWidget>(&view, "errorRow")->isVisible());

        // The code step is hidden, but its widgets already exist, so their texts can be read
        // without going through a sign-in.
        QCOMPARE(child<QLabel>(&view, "codeLabel")->text(), QStringLiteral("Verification Code"));
        QCOMPARE(child<QLineEdit>(&view, "codeField")->placeholderText(), QStringLiteral("000000"));
        QCOMPARE(child<QLabel>(&view, "checkEmailTitle")->text(), QStringLiteral("Check your email"));
        QCOMPARE(child<QPushButton>(&view, "verifyButton")->text(), QStringLiteral("Verify Code"));
        QCOMPARE(child<QPushButton>(&view, "differentEmailButton")->text(), QStringLiteral("Use a different email"));
    }

    void continueNeedsAnAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        // Blanks are enough to enable the button: the field only has to be non-empty, and the text
        // is not trimmed for this.
        QTest::newRow("only spaces") << QStringLiteral("   ") << true;
        QTest::newRow("address") << QStringLiteral("admin@example.com") << true;
    }

    void continueNeedsAnAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        LoginView view(ViewEnvironment{m_authManager.get()});
        view.show();
        QTest::keyClicks(child<QLineEdit>(&view, "emailField"), typed);
        QCOMPARE(child<QPushButton>(&view, "continueButton")->isEnabled(), enabled);
    }

    void theEmailFieldHasFocusWhenTheScreenOpens()
    {
        LoginView view(ViewEnvironment{m_authManager.get()});
        view.show();
        // A widget has keyboard focus only while its window is active, so the window is activated
        // before the focus is checked.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(child<QLineEdit>(&view, "emailField")->hasFocus());
        // Typing goes straight into it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ada@example.com"));
        QCOMPARE(view.email(), QStringLiteral("ada@example.com"));
    }

    void codeFilter_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("six digits") << QStringLiteral("123456") << QStringLiteral("123456");
        QTest::newRow("seventh digit cut") << QStringLiteral("1234567") << QStringLiteral("123456");
        // The input is cut to six characters first and filtered afterwards: "12a4567" becomes
        // "12a456" and then "12456". Filtering first would have kept "124567".
        QTest::newRow("letter among the first six") << QStringLiteral("12a4567") << QStringLiteral("12456");
        // The space takes one of the six places: "123 45" is left after the cut, and "12345" after
        // the filter.
        QTest::newRow("pasted with a space") << QStringLiteral("123 456") << QStringLiteral("12345");
        // Digits of other scripts are kept, not just 0 to 9.
        QTest::newRow("other numerals count") << QStringLiteral("١٢٣٤٥٦") << QStringLiteral("١٢٣٤٥٦");
        QTest::newRow("nothing numeric") << QStringLiteral("abcdef") << QString();
    }

    void codeFilter()
    {
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QCOMPARE(LoginView::filteredCode(input), kept);

        LoginView view(ViewEnvironment{m_authManager.get()});
        auto *field = child<QLineEdit>(&view, "codeField");
        // Setting the text from code passes through the same filter as typing, so the field never
        // ends up holding the raw input.
        field->setText(input);
        QCOMPARE(field->text(), kept);
        // Five kept digits, as in the row with a space, leave the button disabled.
        QCOMPARE(child<QPushButton>(&view, "verifyButton")->isEnabled(), kept.size() == 6);
    }

    void typingStopsAtSixDigits()
    {
        LoginView view(ViewEnvironment{m_authManager.get()});
        view.show();
        auto *field = child<QLineEdit>(&view, "codeField");
        QTest::keyClicks(field, QStringLiteral("12345"));
        QVERIFY(!child<QPushButton>(&view, "verifyButton")->isEnabled());
        QTest::keyClicks(field, QStringLiteral("6"));
        QVERIFY(child<QPushButton>(&view, "verifyButton")->isEnabled());
        // The field is full, so the "7" falls to the cut as the seventh character, and the "x"
        // changes nothing either.
        QTest::keyClicks(field, QStringLiteral("7x"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
    }

    void failedSendKeepsTheAddress()
    {
        LoginView view(ViewEnvironment{m_authManager.get()});
        view.show();
        QTest::keyClicks(child<QLineEdit>(&view, "emailField"), QStringLiteral("admin@example.com"));
        auto *button = child<QPushButton>(&view, "continueButton");
        QTest::mouseClick(button, Qt::LeftButton);
        // The request runs asynchronously: right after the click the view is still loading, and
        // the button is locked against a second send.
        QVERIFY(view.isLoading());
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(!view.isLoading());

        QCOMPARE(child<QLabel>(&view, "errorLabel")->text(),
                 QStringLiteral("Failed to send code. Please check your email and try again."));
        QVERIFY(child<QWidget>(&view, "errorRow")->isVisible());
        QVERIFY(child<QWidget>(&view, "emailStep")->isVisible());
        // After the failure the typed address is still there and the button works again, so the
        // user can simply retry.
        QCOMPARE(view.email(), QStringLiteral("admin@example.com"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Continue with Email"));
    }

    // The logo is drawn ahead, away from the screen's first paint: it shows in
    // that paint, fills its square at full scale and shrinks around its centre
    // when the splash makes it pulse.
    void logoIsDrawnAndScales()
    {
        LogoImage logo(100);
        logo.setGraphicsEffect(nullptr); // its own pixels only, without the shadow
        logo.resize(100, 100);
        const QImage full = logo.grab().toImage();
        // The corner pixel stands for the background, which works because the logo leaves its
        // corners unpainted.
        const QColor outside = full.pixelColor(0, 0);
        const QColor left = full.pixelColor(10, 50);
        QVERIFY2(left != outside, "nothing drawn near the left edge");
        QCOMPARE(left.alpha(), 255);
        QVERIFY(left.blue() > left.green()); // the blue-violet of the gradient

        logo.setScale(0.5);
        const QImage half = logo.grab().toImage();
        // At half scale the 100-pixel square covers about 25 to 75 around the centre, so x = 10 is
        // now background while x = 40 is still inside.
        QCOMPARE(half.pixelColor(10, 50), outside);
        const QColor inner = half.pixelColor(40, 50);
        QVERIFY2(inner != outside, "nothing drawn inside the smaller square");
        QVERIFY(inner.blue() > inner.green());
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
