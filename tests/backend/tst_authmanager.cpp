/*
 * Drives AuthManager through sign-ins and checks the state it reaches, its caches, its error
 * message, its diagnostic lines and the requests the backend logged. A typical test builds a
 * client and manager with start(), waits until nobody is signed in, calls signIn() and waits again
 * for the outcome, because the manager works on through the event loop after a call returns. The
 * request log is cleared just before the step whose requests are counted. Faults, held requests
 * and patched rows are set up before the step they are meant to affect.
 */
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "services/AuthManager.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// The session manager against the local backend: real sign-ins by e-mailed
// code, real lookups of users, permissions and websites.
class TestAuthManager : public BackendTest
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order of declaration, so the manager goes before the client
    // it was built on.
    struct Signed
    {
        std::unique_ptr<BackendClient> client;
        // Not owned: the store itself is moved into the client, and this pointer lets a test read
        // its contents or change its behaviour afterwards.
        MemorySessionStore *store = nullptr;
        std::unique_ptr<AuthManager> manager;
        QStringList debugLines;
    };

    // keyringRefusesRemoval: the store answers later, as a keyring does, and
    // refuses to remove the session.
    static std::unique_ptr<Signed> start(std::optional<QByteArray> storedSession = std::nullopt,
                                         bool keyringRefusesRemoval = false)
    {
        // Allocated on the heap because the slot below keeps the object's address. Returning the
        // unique_ptr moves only the pointer, so that address stays valid for the caller.
        auto signedIn = std::make_unique<Signed>();
        auto store = std::make_unique<MemorySessionStore>(storedSession);
        store->setAnswersLater(keyringRefusesRemoval);
        store->setRefusesRemoval(keyringRefusesRemoval);
        // Taken before the move further down, which leaves the local unique_ptr null.
        signedIn->store = store.get();
        signedIn->client = std::make_unique<BackendClient>(QUrl(DevBackend::url()), DevBackend::anonKey(), std::move(store));
        signedIn->manager = std::make_unique<AuthManager>(*signedIn->client);
        Signed *raw = signedIn.get();
        // The manager is also the context object, so the connection ends with it. Lines written
        // inside the manager's constructor come before this connection and are not collected.
        QObject::connect(raw->manager.get(), &AuthManager::diagnosticWritten, raw->manager.get(),
                         [raw](const QString &line) { raw->debugLines << line; });
        return signedIn;
    }

    // Requests a code, reads it from the test mailbox and verifies it.
    static void signIn(Signed &session, const QString &email)
    {
        // The request has to finish before the mailbox is read, otherwise the new code might not
        // be there yet. When this helper returns the code has been verified, but the manager's
        // state may still be on its way, so callers wait for it with QTRY_COMPARE. A failed
        // QVERIFY2 here leaves only the helper, not the calling test.
        QCoro::waitFor(session.manager->sendOTP(email));
        const QString code = DevBackend::latestCode(email);
        QVERIFY2(!code.isEmpty(), "no code in the mailbox");
        QCoro::waitFor(session.manager->verifyCode(email, code));
    }

    // Changes rows with the service key, picking them by the filter in the path, such as id=eq.3.
    // Only the status is checked: a filter that matches no row is not noticed here as such.
    static void patchServiceRow(const QString &pathAndQuery, const QJsonObject &body)
    {
        const auto reply = DevBackend::request("PATCH", pathAndQuery, DevBackend::serviceKey(),
                                               QJsonDocument(body).toJson(QJsonDocument::Compact),
                                               {{"Content-Type", "application/json"}});
        QVERIFY2(reply.status >= 200 && reply.status < 300, reply.body.constData());
    }

    // Gives one entry for each logged request whose path matches exactly, even when its query is
    // empty, so the size of the list is the number of requests to that path.
    static QStringList loggedQueries(const QString &path)
    {
        QStringList queries;
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QJsonObject object = entry.toObject();
            if (object.value(QLatin1String("path")).toString() == path)
                queries << object.value(QLatin1String("query")).toString();
        }
        return queries;
    }

    // Keeps the order of the websites, so comparing the result with a list of titles checks the
    // order too.
    static QStringList websiteTitles(const QList<WebsiteWithPermission> &websites)
    {
        QStringList titles;
        for (const WebsiteWithPermission &item : websites)
            titles << item.website.title;
        return titles;
    }

private slots:

    void withoutAStoredSessionNobodyIsSignedIn()
    {
        // Cleared before start(), because a lookup made at start-up is just what the last check
        // must be able to see.
        DevBackend::clearRequestLog();
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        QCOMPARE(session->manager->errorMessage(), std::nullopt);
        QVERIFY(loggedQueries(QStringLiteral("/rest/v1/app_users")).isEmpty());
    }

    void twoAdminWebsitesNeedAChoice()
    {
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        // Cleared once start-up has settled, so the counts below belong to this sign-in alone.
        DevBackend::clearRequestLog();
        signIn(*session, QStringLiteral("admin@example.com"));
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        // The permissions come with their websites in one answer: the
        // selector waits for it at every start.
        QCOMPARE(loggedQueries(QStringLiteral("/rest/v1/website_permissions")).size(), 1);
        QVERIFY(loggedQueries(QStringLiteral("/rest/v1/websites")).isEmpty());

        const AuthState &state = session->manager->authState();
        QCOMPARE(state.user().email, QStringLiteral("admin@example.com"));
        QCOMPARE(websiteTitles(state.websites()),
                 (QStringList{QStringLiteral("Harbour Bakery"), QStringLiteral("Fern & Field Journal")}));
        QCOMPARE(state.websites().first().id(), 1);
        QCOMPARE(session->manager->cachedUser()->id, 1);
        QCOMPARE(session->manager->cachedWebsites().size(), 2);
        QCOMPARE(session->manager->errorMessage(), std::nullopt);

        // The platform's upper-case UUID text in the line, lower case on the wire.
        QCOMPARE(session->debugLines.value(0),
                 QStringLiteral("DEBUG: handleSignedIn called with userId: A0000000-0000-4000-8000-000000000001"));
        // The first line was compared above. The rest is compared as a whole list, so an
        // additional, missing or reordered diagnostic fails the test.
        QCOMPARE(session->debugLines.mid(1),
                 (QStringList{QStringLiteral("DEBUG: Session email: admin@example.com"),
                              QStringLiteral("DEBUG: fetchAppUser by auth_id result: admin@example.com"),
                              QStringLiteral("DEBUG: Found app_user id: 1, email: admin@example.com"),
                              QStringLiteral("DEBUG: Found 2 website permissions")}));
        QVERIFY(loggedQueries(QStringLiteral("/rest/v1/app_users"))
                    .contains(QStringLiteral("select=*&auth_id=eq.a0000000-0000-4000-8000-000000000001")));
    }

    // With a single website to administer there is nothing to choose: the manager goes straight to
    // Ready, which carries that website, instead of stopping at the selector.
    void oneAdminWebsiteIsReadyAtOnce()
    {
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        signIn(*session, QStringLiteral("editor@example.com"));
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Ready);
        QCOMPARE(session->manager->authState().websiteWithPermission().website.title, QStringLiteral("Quiet Hours Podcast"));
        QCOMPARE(session->manager->authState().user().firstName, QStringLiteral("Eli"));
    }

    void signInsThatCannotComplete_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QJsonObject>("userChange");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("triedEmail");
        QTest::newRow("no admin website")
            << QStringLiteral("user@example.com") << QJsonObject()
            << QStringLiteral("You don't have admin access to any websites. This app is for website administrators only.")
            << false;
        QTest::newRow("found by e-mail, no admin website")
            << QStringLiteral("user@example.com") << QJsonObject{{QStringLiteral("auth_id"), QJsonValue::Null}}
            << QStringLiteral("You don't have admin access to any websites. This app is for website administrators only.")
            << true;
        QTest::newRow("no app user")
            << QStringLiteral("user@example.com")
            << QJsonObject{{QStringLiteral("auth_id"), QJsonValue::Null}, {QStringLiteral("email"), QStringLiteral("gone@example.com")}}
            << QStringLiteral("No account found. Please contact support.") << true;
    }

    void signInsThatCannotComplete()
    {
        QFETCH(QString, email);
        QFETCH(QJsonObject, userChange);
        QFETCH(QString, message);
        QFETCH(bool, triedEmail);
        // An empty change means the row is used as it is. Otherwise the user has to be altered
        // before the sign-in below, whose lookups read it.
        if (!userChange.isEmpty())
            patchServiceRow(QStringLiteral("/rest/v1/app_users?id=eq.3"), userChange);

        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        // Created after start-up, so that the single change expected below is the one made by the
        // sign-in.
        QSignalSpy messages(session->manager.get(), &AuthManager::errorMessageChanged);
        DevBackend::clearRequestLog();
        signIn(*session, email);
        // The wait is on the message, not the state: the state was Unauthenticated before the
        // sign-in as well, so waiting for it would succeed at once, before the lookups had run.
        QTRY_COMPARE(session->manager->errorMessage(), message);
        QCOMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(session->manager->cachedUser(), std::nullopt);
        QCOMPARE(session->debugLines.contains(QStringLiteral("DEBUG: Trying fetchAppUserByEmail with: ") + email), triedEmail);
        const QStringList byEmail = loggedQueries(QStringLiteral("/rest/v1/app_users")).filter(QStringLiteral("email=eq."));
        // Together with the diagnostic line this shows that the fallback was really sent, and once
        // only, or not sent at all.
        QCOMPARE(byEmail.size(), triedEmail ? 1 : 0);
        // The authentication service keeps the session.
        QVERIFY(session->client->auth().currentSession().has_value());
    }

    // The first sign-in fills the caches with the user and two websites. The second completion
    // gets past the user but not the permissions, and must leave both caches as they were while
    // the state falls back to Unauthenticated.
    void failingLookupKeepsTheEarlierCaches()
    {
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        signIn(*session, QStringLiteral("admin@example.com"));
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);

        // The read of the websites in the next completion fails.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/website_permissions"), 500, 1);
        // Runs the completion directly, without another code. The wait ends when the completion
        // does, so the checks that follow need no retrying.
        QCoro::waitFor(session->manager->handleSignedIn(QStringLiteral("A0000000-0000-4000-8000-000000000001")));
        QCOMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        QVERIFY(session->manager->errorMessage().value_or(QString()).startsWith(QStringLiteral("Failed to load user data: ")));
        QVERIFY(session->debugLines.last().startsWith(QStringLiteral("DEBUG: Error in handleSignedIn: ")));
        QCOMPARE(session->manager->cachedWebsites().size(), 2);
        QCOMPARE(session->manager->cachedUser()->email, QStringLiteral("admin@example.com"));
    }

    void aStoredSessionSkipsTheCode()
    {
        std::optional<QByteArray> stored;
        {
            // The inner scope destroys the first client and manager before the second pair starts,
            // so only the copied bytes link the two.
            auto first = start();
            QTRY_COMPARE(first->manager->authState().kind(), AuthState::Case::Unauthenticated);
            signIn(*first, QStringLiteral("admin@example.com"));
            QTRY_COMPARE(first->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
            // The session may reach the store later than the state changes, so its contents are
            // waited for before they are copied.
            QTRY_VERIFY(first->store->contents().has_value());
            stored = first->store->contents();
        }

        // Drops the code request and verification of the first sign-in, which would otherwise fail
        // the check at the end.
        DevBackend::clearRequestLog();
        auto second = start(stored);
        QTRY_COMPARE(second->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        QCOMPARE(websiteTitles(second->manager->authState().websites()).size(), 2);
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QString path = entry.toObject().value(QLatin1String("path")).toString();
            QVERIFY2(path != QLatin1String("/auth/v1/otp") && path != QLatin1String("/auth/v1/verify"), qPrintable(path));
        }
    }

    // The second and third rows start alike, on website 2. They differ in whether the permission
    // for it is lowered to "user" before the same person signs in again, which decides between
    // resuming and waiting.
    void sameUserSigningInAfterTheServerEndedTheSession_data()
    {
        QTest::addColumn<qint64>("chosenWebsite");    // 0: still at the website selector
        QTest::addColumn<bool>("loseTheWebsite");     // the chosen website is no longer administered
        QTest::addColumn<bool>("resumed");
        QTest::newRow("at the website selector") << qint64(0) << false << true;
        QTest::newRow("on a chosen website") << qint64(2) << false << true;
        QTest::newRow("on a website no longer administered") << qint64(2) << true << false;
    }

    // The same user resumes where the ended session left off, at the website
    // selector too (where there is no chosen website to look for); a chosen
    // website they lost the right to waits for the app's decision instead.
    void sameUserSigningInAfterTheServerEndedTheSession()
    {
        QFETCH(qint64, chosenWebsite);
        QFETCH(bool, loseTheWebsite);
        QFETCH(bool, resumed);
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        const QString email = QStringLiteral("admin@example.com");
        signIn(*session, email);
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        // With 2, the matching website is made the current one and the state becomes Ready. With 0
        // no id matches, so the manager stays at the selector.
        for (const WebsiteWithPermission &candidate : session->manager->cachedWebsites()) {
            if (candidate.website.id == chosenWebsite)
                session->manager->setAuthState(AuthState::ready(*session->manager->cachedUser(), candidate));
        }
        const AuthState::Case before = session->manager->authState().kind();
        QCOMPARE(before, chosenWebsite ? AuthState::Case::Ready : AuthState::Case::NeedsWebsiteSelection);

        // The backend drops every session: the next refresh is refused.
        DevBackend::reset();
        // The refused refresh is expected to throw, and an exception leaving the test would end
        // the whole run. Whether the session really ended is checked just below.
        try {
            awaitTask(session->client->auth().refreshSession());
        } catch (const std::exception &) {
        }
        QTRY_VERIFY(session->manager->isSessionEnded());
        // Done before the new sign-in, so that its lookup of the permissions already finds the
        // website missing from those administered.
        if (loseTheWebsite)
            patchServiceRow(QStringLiteral("/rest/v1/website_permissions?user_id=eq.1&website_id=eq.%1").arg(chosenWebsite),
                            QJsonObject{{QStringLiteral("permission_type"), QStringLiteral("user")}});

        signIn(*session, email);
        if (resumed) {
            // The flag clears when the session is resumed, so it is waited for first and the rest
            // can be compared directly.
            QTRY_VERIFY(!session->manager->isSessionEnded());
            QVERIFY(session->debugLines.contains(QStringLiteral("DEBUG: Session resumed")));
            QVERIFY(!session->manager->hasPendingSignIn());
            QCOMPARE(session->manager->authState().kind(), before);
            if (chosenWebsite)
                QCOMPARE(session->manager->authState().websiteWithPermission().website.id, chosenWebsite);
            else
                QCOMPARE(session->manager->authState().websites().size(), 2);
        } else {
            // A waiting sign-in does not count as a resumed session: the manager reports both the
            // pending sign-in and the ended session until the app decides.
            QTRY_VERIFY(session->manager->hasPendingSignIn());
            QVERIFY(session->manager->isSessionEnded());
            QVERIFY(!session->debugLines.contains(QStringLiteral("DEBUG: Session resumed")));
            // Still on the chosen website while the decision waits (a state
            // without a website holds none to read, whatever the build).
            QCOMPARE(session->manager->authState().kind(), AuthState::Case::Ready);
            QCOMPARE(session->manager->authState().websiteWithPermission().website.id, chosenWebsite);
        }
    }

    // The keyring will not let the session go. A sign-out here tells the user
    // once; the server ending the session, and every start while the keyring
    // keeps refusing, keep the session from use without a word.
    void sessionTheKeyringKeepsIsReportedOnlyAtSignOut()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Clears what an earlier run may have left, so that finding the signedOutDigests key later
        // proves this run wrote it. The group is removed again at the end.
        QSettings().remove(QStringLiteral("session"));
        const QString email = QStringLiteral("admin@example.com");
        const QString told = QStringLiteral("You are signed out, but the saved session could not be removed");

        auto ended = start(std::nullopt, true);
        QTRY_COMPARE(ended->manager->authState().kind(), AuthState::Case::Unauthenticated);
        signIn(*ended, email);
        QTRY_COMPARE(ended->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        QSignalSpy endedWritten(&ended->client->auth(), &Auth::storeWritten);
        DevBackend::reset();   // drops every session: the next refresh is refused
        try {
            awaitTask(ended->client->auth().refreshSession());
        } catch (const std::exception &) {
        }
        QTRY_VERIFY(ended->manager->isSessionEnded());
        // The store answers late, so a complaint about the refused removal could come late too.
        // Checking for no message means something only after this answer.
        QTRY_VERIFY(!endedWritten.isEmpty());
        QVERIFY(QSettings().contains(QStringLiteral("session/signedOutDigests")));
        QCOMPARE(ended->manager->errorMessage(), std::nullopt);
        const std::optional<QByteArray> keptAfterEnd = ended->store->contents();
        QVERIFY(keptAfterEnd);

        auto out = start(std::nullopt, true);
        QTRY_COMPARE(out->manager->authState().kind(), AuthState::Case::Unauthenticated);
        signIn(*out, email);
        QTRY_COMPARE(out->manager->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        // Both spies are in place before the sign-out, so neither its message nor the store's
        // answer can be missed. Exactly one change of the message is allowed.
        QSignalSpy messages(out->manager.get(), &AuthManager::errorMessageChanged);
        QSignalSpy outWritten(&out->client->auth(), &Auth::storeWritten);
        awaitTask(out->client->auth().signOut());
        QTRY_VERIFY(!outWritten.isEmpty());
        QCOMPARE(messages.size(), 1);
        QVERIFY(out->manager->errorMessage().value_or(QString()).startsWith(told));
        const std::optional<QByteArray> keptAfterSignOut = out->store->contents();
        QVERIFY(keptAfterSignOut);

        // Both leftovers, one from a session the server ended and one from a sign-out, are given
        // to a fresh client whose store refuses removal again. Each must end with nobody signed
        // in, the bytes still stored and no message.
        for (const std::optional<QByteArray> &kept : {keptAfterEnd, keptAfterSignOut}) {
            auto again = start(kept, true);
            QSignalSpy written(&again->client->auth(), &Auth::storeWritten);
            QTRY_COMPARE(again->manager->authState().kind(), AuthState::Case::Unauthenticated);
            QTRY_VERIFY(!written.isEmpty());   // it tried to remove it again
            QCOMPARE(again->store->contents(), kept);
            QCOMPARE(again->manager->errorMessage(), std::nullopt);
        }
        QSettings().remove(QStringLiteral("session"));
    }

    // The sign-out is made while the completion is stuck in its user lookup. The manager has to
    // finish the completion first and apply the sign-out afterwards, so that a late lookup result
    // cannot overwrite the signed-out state.
    void signOutDuringACompletionIsAppliedAfterIt()
    {
        auto session = start();
        QTRY_COMPARE(session->manager->authState().kind(), AuthState::Case::Unauthenticated);
        QList<AuthState::Case> states;
        int changesBeforeTheLookup = 0;
        connect(session->manager.get(), &AuthManager::authStateChanged, this, [&] {
            states << session->manager->authState().kind();
            // Adds 1 for each state change that comes while no lookup result has been written yet,
            // and 0 afterwards. A sign-out applied too early would therefore leave the count above
            // zero.
            changesBeforeTheLookup +=
                session->debugLines.filter(QStringLiteral("DEBUG: fetchAppUser by auth_id result: ")).isEmpty();
        });

        // Hold the user lookup so the sign-out arrives while it runs.
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_users"));
        signIn(*session, QStringLiteral("editor@example.com"));
        // Both waits are needed: the line shows that the completion has begun, and the held
        // request shows that it is now stopped at the lookup. Only then does the sign-out fall in
        // the middle of it.
        QTRY_VERIFY(session->debugLines.contains(QStringLiteral("DEBUG: Session email: editor@example.com")));
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QCoro::waitFor(session->client->auth().signOut());
        DevBackend::releaseHeldRequests();

        // One change comes from the completion and one from the sign-out. Only the last is
        // compared, since the first depends on what the lookup returned.
        QTRY_COMPARE(states.size(), 2);
        QCOMPARE(changesBeforeTheLookup, 0);   // the sign-out waited for the completion
        QCOMPARE(states.last(), AuthState::Case::Unauthenticated);
        // Either result will do, the editor or nil. What matters is that the lookup ran to its
        // end.
        QVERIFY(session->debugLines.contains(QStringLiteral("DEBUG: fetchAppUser by auth_id result: editor@example.com"))
                || session->debugLines.contains(QStringLiteral("DEBUG: fetchAppUser by auth_id result: nil")));
    }
};

// Supplies main() and runs the private slots as tests, pairing each with the rows of its _data
// slot where there is one.
QTEST_MAIN(TestAuthManager)
#include "tst_authmanager.moc"
