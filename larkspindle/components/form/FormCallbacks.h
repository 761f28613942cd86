#pragma once

#include <functional>

// The callbacks a form reports through; an absent one is not offered by the form.
struct FormCallbacks {
    std::function<void()> onSave;
    std::function<void()> onCancel;
    std::function<void()> onDelete;
};
