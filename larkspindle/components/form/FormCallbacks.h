#pragma once

#include <functional>

// The callbacks a form reports through; an absent one is not offered by the form.
struct FormCallbacks {
    std::function<void()> onSave;
    std::function<void()> onCancel;
    std::function<void()> onDelete;
    // A create form's onSave leaves the form on screen (a screen that only
    // reloads its list): the form takes input while its success shows.
    bool onSaveKeepsCreateForm = false;
};
