#include "views/podcast/PodcastEpisodesView.h"

#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/podcast/PodcastEpisodeListView.h"

#include <QPointer>

PodcastEpisodesView::PodcastEpisodesView(const Website &website, const ViewEnvironment &environment,
                                         BackendClient *client, QWidget *parent)
    : SectionSplitView<PodcastEpisode>(
          QStringLiteral("podcastEpisodesView"),
          [website, client](SectionState<PodcastEpisode> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<PodcastEpisode> *&column) -> QWidget * {
              column = new PodcastEpisodeListView(website, state, guard, client, ListPresentation::Screen, host);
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
    QPointer<PodcastEpisodesView> self(this);
    const auto reload = [self] {
        if (self)
            self->column()->reload();
    };
    setFormCallbacks([self, reload](bool creating) {
        FormCallbacks callbacks;
        // A saved form stays open, a new episode's too: it stays a create form
        // with what was typed, so saving it again inserts another episode. The
        // list shows the saved row.
        callbacks.onSave = reload;
        callbacks.onSaveKeepsCreateForm = creating;
        // "Close" closes the form and only reads the locks again, once the
        // form has let go of its own.
        callbacks.onCancel = [self] {
            if (!self)
                return;
            self->closeForm();
            static_cast<PodcastEpisodeListView *>(self->column())->reloadLocksSoon();
        };
        callbacks.onDelete = [self, reload] {
            if (self)
                self->closeForm();
            reload();
        };
        return callbacks;
    });
}
