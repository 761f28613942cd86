#include "views/podcast/PodcastEpisodesView.h"

#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/podcast/PodcastEpisodeListView.h"

PodcastEpisodesView::PodcastEpisodesView(const Website &website, const ViewEnvironment &environment,
                                         BackendClient *client, QWidget *parent)
    : SectionSplitView<PodcastEpisode>(
          QStringLiteral("podcastEpisodesView"),
          [website, client](SectionState<PodcastEpisode> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<PodcastEpisode> *&column) -> QWidget * {
              column = new PodcastEpisodeListView(website, state, guard, client, host);
              return column;
          },
          {QObject::tr("No Episode Selected"), QStringLiteral("mic"),
           QObject::tr("Select an episode from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<PodcastEpisode> &episode,
                                                            const FormCallbacks &callbacks,
                                                            QWidget *host) -> QWidget * {
              return new PodcastEpisodeFormView(website, episode, callbacks, environment, host);
          },
          parent)
{
}
