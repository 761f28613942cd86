#pragma once

#include "components/ViewEnvironment.h"
#include "models/Website.h"

class SectionStateBase;

// What a section's list and form are built from.
struct SectionContext {
    Website website;
    // The section's selection state, owned by the window; null for media.
    SectionStateBase *state = nullptr;
    ViewEnvironment environment;
};
