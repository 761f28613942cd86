#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Tag.h"
#include "models/Website.h"

class BackendClient;

// A tags screen on its own: the website's tags beside the tag form, with a
// selection of its own and no unsaved-changes guard.
class TagsView : public SectionSplitView<Tag>
{
public:
    TagsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
             QWidget *parent = nullptr);
};
