/*
 * Connects the podcast episode form's widgets to its state and its state to the save requests. The
 * view builds one widget per field and binds it with a getter that reads the controller's current
 * values and a setter that sends the change through the controller's update, so the state's own
 * rules run on the way in. The controller loads the chosen image after the row and, for a save,
 * encodes a snapshot of the values into an insert and an update body. Widgets hold no data that is
 * saved from them directly; the state is what gets written.
 */
#include "views/podcast/PodcastEpisodeFormView.h"

#include "components/form/DateTimePicker.h"
#include "components/form/FormField.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SlugField.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "platform/Theme.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace std::chrono_literals;

// Only the id is taken from the given episode; its other fields are not copied into the form here.
// State and base class must get the same id or both none, since the state lets the slug follow the
// title only while it has no id.
PodcastEpisodeFormController::PodcastEpisodeFormController(const Website &website,
                                                           const std::optional<PodcastEpisode> &episode,
                                                           const FormCallbacks &callbacks,
                                                           const ViewEnvironment &environment, QObject *parent)
    : ContentFormController({QStringLiteral("podcast_episodes"), QStringLiteral("episode"),
                             QStringLiteral("podcast_episode"), 1500ms},
                            PodcastEpisodeFormState(episode ? std::optional<qint64>(episode->id) : std::nullopt),
                            website, episode ? std::optional<qint64>(episode->id) : std::nullopt, callbacks,
                            environment, parent)
{
}

// Hands over a callable instead of a started task, so the image id is not looked at before the
// base class runs it.
QList<std::function<QCoro::Task<>()>> PodcastEpisodeFormController::dependentLoads()
{
    return {[this] { return loadSelectedImage(); }};
}

// Stores the result with setSelectedImage, not applyPickedImage: the id is already among the
// values, and only the record to display is still needed.
QCoro::Task<> PodcastEpisodeFormController::loadSelectedImage()
{
    // The id is read now, after the row, so it is the reloaded one.
    return loadChosenImage(this, &PodcastEpisodeFormValues::selectedImageId, QStringLiteral("Failed to load image: "),
                           [](PodcastEpisodeFormState &state, const Media &media) { state.setSelectedImage(media); });
}

FormController::SaveJob PodcastEpisodeFormController::prepareSave(const QDateTime &now)
{
    // One copy feeds the job and both bodies, so they all describe the same moment even if the
    // user goes on typing during the save.
    const PodcastEpisodeFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    job.insertBody = encodeRecord(PodcastEpisodeFormState::insertPayload(sent, website().id, now));
    // The record always writes publish_date, so keeping the stored date means taking the key out
    // of the finished body. The insert body keeps its date, as no stored one exists yet.
    job.updateBody = encodeRecord(PodcastEpisodeFormState::updatePayload(sent));
    // A stored date the form could not read stays as stored unless the user set one.
    if (state().keepsStoredPublishDate(sent))
        job.updateBody.remove(QStringLiteral("publish_date"));
    return job;
}

// The base class receives the new controller first, and m_controller is the same object under its
// concrete type, which makes the static cast valid. Sections are then added from top to bottom.
PodcastEpisodeFormView::PodcastEpisodeFormView(const Website &website, const std::optional<PodcastEpisode> &episode,
                                               const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                               QWidget *parent)
    : ContentFormView(new PodcastEpisodeFormController(website, episode, callbacks, environment),
                      {QStringLiteral("podcastEpisodeFormView"), QStringLiteral("mic.fill"), Theme::purple(),
                       tr("New Episode"), tr("Edit Episode"), tr("Delete Episode"),
                       tr("Are you sure you want to delete this episode? This action cannot be undone."), true},
                      parent)
    , m_controller(static_cast<PodcastEpisodeFormController *>(formController()))
{
    PodcastEpisodeFormController *form = m_controller;
    // Reads the state anew on each call, so a getter bound once keeps returning current values.
    const auto values = [form] { return form->state().values(); };
    // Changes go through the controller's update instead of straight into the state, so that the
    // controller takes part in each edit.
    const auto edit = [form](auto change) { form->update(change); };
    // For plain text fields without a rule of their own: the member pointer names the value to
    // read and to overwrite. The inner lambdas copy values, edit and member because the bindings
    // are called after this constructor has returned; only the change passed to edit captures by
    // reference, for the duration of that call.
    const auto text = [this, values, edit](QLineEdit *field, QString PodcastEpisodeFormValues::*member) {
        bind(field, [values, member] { return values().*member; }, [edit, member](const QString &value) {
            edit([&](PodcastEpisodeFormState &state) { state.editableValues().*member = value; });
        });
    };
    // The same binding for a Markdown editor, which is also created here and returned for use in a
    // section.
    const auto markdown = [this, values, edit](const QString &label, const QString &name,
                                               QString PodcastEpisodeFormValues::*member) {
        auto *field = new MarkdownEditorField(label, false, tr("Supports Markdown formatting"), page());
        field->setObjectName(name);
        bind(field, [values, member] { return values().*member; }, [edit, member](const QString &value) {
            edit([&](PodcastEpisodeFormState &state) { state.editableValues().*member = value; });
        });
        return field;
    };

    // Uses setTitle because a title change on a new episode also rewrites the slug, within the
    // same update.
    auto *title = FormWidgets::lineEdit(QStringLiteral("titleField"), page());
    bind(title, [values] { return values().title; },
         [edit](const QString &value) { edit([&value](PodcastEpisodeFormState &state) { state.setTitle(value); }); });
    // Writes the slug as typed, without correcting it; isSlugValid judges it later.
    auto *slug = new SlugField(page());
    bind(slug, [values] { return values().slug; }, [edit](const QString &value) {
        edit([&value](PodcastEpisodeFormState &state) { state.editableValues().slug = value; });
    });
    // The setter filters, so the value read back can differ from what was typed: "12a" is held as
    // "12".
    auto *number = FormWidgets::lineEdit(QStringLiteral("episodeNumberField"), page());
    bind(number, [values] { return values().episodeNumberText; }, [edit](const QString &value) {
        edit([&value](PodcastEpisodeFormState &state) { state.setEpisodeNumberText(value); });
    });
    // The three fields marked true are the ones isValid checks; keep both in step when adding
    // another.
    addSection({}, {
        new FormField(tr("Title"), true, title, std::nullopt, page()),
        new FormField(tr("Slug"), true, slug,
                      tr("URL-friendly version of the title. Auto-generated but can be customized."), page()),
        new FormField(tr("Episode Number"), true, number, std::nullopt, page()),
    });

    auto *audioUrl = FormWidgets::lineEdit(QStringLiteral("audioUrlField"), page());
    text(audioUrl, &PodcastEpisodeFormValues::audioUrl);
    auto *videoUrl = FormWidgets::lineEdit(QStringLiteral("videoUrlField"), page());
    text(videoUrl, &PodcastEpisodeFormValues::videoUrl);
    addSection({}, {
        new FormField(tr("Audio URL"), false, audioUrl, tr("URL to the audio file for this episode"), page()),
        new FormField(tr("Video URL"), false, videoUrl, tr("URL to the video file for this episode (if available)"),
                      page()),
    });

    // Id and record have separate getters because they can disagree for a while: a stored episode
    // has its image id as soon as the row is read, but the record only after loadSelectedImage
    // succeeds. Picking an image sets both at once.
    auto *image = new ImageField(tr("Image"), QStringLiteral("featuredImagePreview"), page());
    bind(image, [values] { return values().selectedImageId; }, [form] { return form->state().selectedImage(); },
         [edit](const std::optional<Media> &media) {
             edit([&media](PodcastEpisodeFormState &state) { state.applyPickedImage(media); });
         });
    addSection({}, {new FormField(tr("Featured Image"), false, image, tr("Select an image from the media library"),
                                  page())});

    // The editors are added without a FormField around them, since each got its label from the
    // helper above.
    addSection({}, {markdown(tr("Description"), QStringLiteral("descriptionField"),
                             &PodcastEpisodeFormValues::description),
                    markdown(tr("Show Notes"), QStringLiteral("notesField"), &PodcastEpisodeFormValues::notes)});

    // For a stored date that could not be read, the picker shows the form's starting date.
    // Choosing a different moment is what makes prepareSave send a date for that episode.
    auto *publishDate = DateTimePicker::forForm(QStringLiteral("publishDatePicker"), page());
    bind(publishDate, [values] { return values().publishDate; }, [edit](const QDateTime &moment) {
        edit([&moment](PodcastEpisodeFormState &state) { state.editableValues().publishDate = moment; });
    });
    auto *draft = new QCheckBox(page());
    draft->setObjectName(QStringLiteral("draftToggle"));
    bind(draft, [values] { return values().isDraft; }, [edit](bool on) {
        edit([on](PodcastEpisodeFormState &state) { state.editableValues().isDraft = on; });
    });
    addSection(tr("Publish Options"),
               {new FormField(tr("Publish Date & Time"), false, publishDate, std::nullopt, page()),
                new FormField(tr("Draft"), false, draft, tr("Mark this podcast episode as a draft (not published)"),
                              page())},
               QStringLiteral("publishSection"));
    // Comes after the last addSection; new sections belong above it.
    finishLayout();
}

QString PodcastEpisodeFormView::subtitle() const
{
    // Shows the parsed number, not the text, so an emptied field reads "Episode 1", the same
    // number a save would write.
    return tr("Episode %1").arg(m_controller->state().episodeNumber());
}
