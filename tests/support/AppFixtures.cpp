/*
 * Starts the application object for window tests and brings it to a signed-in state: it waits for
 * the stored session first, then requests and verifies a mailed code when that leaves no one
 * signed in. It also finds account menu entries by object name.
 */
#include "support/AppFixtures.h"

#include "app/LarkspindleApp.h"
#include "models/BackendConfig.h"
#include "platform/Updater.h"
#include "services/AuthManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "views/home/AccountMenuButton.h"
#include "views/home/HomeView.h"

#include <QMenu>
#include <QTest>
#include <QUrl>

std::unique_ptr<LarkspindleApp> AppFixtures::startSignedIn(QSettings *settings)
{
    auto app = std::make_unique<LarkspindleApp>(backendClient(), new Updater(QUrl(), QStringLiteral("1.0")), settings);
    AuthManager *auth = app->authManager();
    if (!QTest::qWaitFor([auth] { return auth->authState().kind() != AuthState::Case::Loading; }, 10000)) {
        QTest::qFail("the stored session did not load", __FILE__, __LINE__);
        return nullptr;
    }
    if (!auth->authState().isSignedIn()) {
        // Clears the one-code-a-minute limit an earlier test may have left behind.
        DevBackend::reset();
        const QString email = QStringLiteral("admin@example.com");
        awaitTask(auth->sendOTP(email));
        // The mailbox is read after sendOTP has run to its end, because the awaitTask above blocks
        // until then.
        awaitTask(auth->verifyCode(email, DevBackend::latestCode(email)));
        if (!QTest::qWaitFor([auth] { return auth->authState().isSignedIn(); }, 10000)) {
            QTest::qFail("the sign-in did not complete", __FILE__, __LINE__);
            return nullptr;
        }
    }
    return app;
}

QAction *AppFixtures::accountMenuAction(HomeView *home, const QString &name)
{
    auto *button = home->findChild<AccountMenuButton *>(QStringLiteral("accountMenuButton"));
    // Rebuilding comes before the search, so the action returned belongs to the menu as it now
    // stands.
    button->rebuildMenu();
    for (QAction *action : button->menu()->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}
