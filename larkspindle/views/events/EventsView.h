#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Event.h"
#include "models/Website.h"

class BackendClient;

// An events screen on its own: the website's events beside the event form,
// with a selection of its own and no unsaved-changes guard.
class EventsView : public SectionSplitView<Event>
{
public:
    EventsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
               QWidget *parent = nullptr);
};
