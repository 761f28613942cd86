#pragma once

#include "components/form/ContentFormView.h"
#include "models/PodcastEpisode.h"
#include "views/podcast/PodcastEpisodeFormState.h"

// The episode form's work with the backend: the episode's row under its edit
// lock, then its image; a save lets its success show for 1.5 s before onSave.
class PodcastEpisodeFormController : public ContentFormController<PodcastEpisode, PodcastEpisodeFormState>
{
public:
    PodcastEpisodeFormController(const Website &website, const std::optional<PodcastEpisode> &episode,
                                 const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                 QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }

protected:
    PodcastEpisodeFormValues valuesFrom(const PodcastEpisode &episode, PodcastEpisodeFormValues base) const override
    {
        return PodcastEpisodeFormState::valuesFrom(episode, std::move(base));
    }
    void rowLoaded(const PodcastEpisode &episode) override
    {
        mutableState().filterLoadedNumber();
        mutableState().rememberStoredDate(episode);
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage();
};

// The editor of one podcast episode: title, slug and number, the audio and
// video addresses, the image, description and show notes, publish date and draft.
class PodcastEpisodeFormView : public ContentFormView
{
    Q_OBJECT
public:
    PodcastEpisodeFormView(const Website &website, const std::optional<PodcastEpisode> &episode,
                           const FormCallbacks &callbacks, const ViewEnvironment &environment,
                           QWidget *parent = nullptr);

    PodcastEpisodeFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    PodcastEpisodeFormController *m_controller;
};
