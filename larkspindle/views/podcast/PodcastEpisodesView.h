#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/PodcastEpisode.h"
#include "models/Website.h"

class BackendClient;

// An episodes screen on its own: the website's episodes beside the episode form,
// with a selection of its own and no unsaved-changes guard.
class PodcastEpisodesView : public SectionSplitView<PodcastEpisode>
{
public:
    PodcastEpisodesView(const Website &website, const ViewEnvironment &environment,
                        BackendClient *client = nullptr, QWidget *parent = nullptr);
};
