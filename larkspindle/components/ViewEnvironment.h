#pragma once

class AuthManager;
class PopoutWindowTracker;
class UnsavedChangesManager;

// What a window hands the views it builds: the shared state objects of the
// process (they outlive every window) and where the view sits. Passed by
// value to constructors.
struct ViewEnvironment
{
    AuthManager *authManager = nullptr;
    // The main window's guard, or the pop-out window's own one.
    UnsavedChangesManager *unsavedChangesManager = nullptr;
    PopoutWindowTracker *popoutWindowTracker = nullptr;
    // True for every view inside a pop-out editor window.
    bool isInPopoutWindow = false;
};
