#pragma once

#include <QString>

#include <memory>

class HomeView;
class LarkspindleApp;
class QAction;
class QSettings;

// The whole application against the local backend, for tests of its windows.
namespace AppFixtures {

// A new application object on `settings`, signed in as the administrator of
// the bakery once its stored session has loaded (signing in afresh when none
// was kept). Null, with the test failed, when it does not get there in time.
std::unique_ptr<LarkspindleApp> startSignedIn(QSettings *settings);

// The home window's account menu item of this object name, the menu built
// as it is when opened; null when the menu has none.
QAction *accountMenuAction(HomeView *home, const QString &name);

} // namespace AppFixtures
