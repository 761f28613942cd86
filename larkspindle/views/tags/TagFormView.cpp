/*
 * Connects the tag form's widgets to its state and prepares what a save sends. Each widget is
 * bound to a getter that reads the controller's state and a setter that changes it through
 * update(), so the widgets hold no values of their own that a save would have to collect. The
 * controller also loads the media behind the stored image id and turns one snapshot of the values
 * into both request bodies.
 */
#include "views/tags/TagFormView.h"

#include "components/form/FormField.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/form/SlugField.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "platform/Theme.h"

#include <QLineEdit>

// The tag's id goes to the form state and to the base controller alike, and both must agree.
// Without a tag both get none, which puts the form into creating mode, where the slug follows the
// name.
TagFormController::TagFormController(const Website &website, const std::optional<Tag> &tag,
                                     const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                     QObject *parent)
    : ContentFormController({QStringLiteral("tags"), QStringLiteral("tag"), {}},
                            TagFormState(tag ? std::optional<qint64>(tag->id) : std::nullopt), website,
                            tag ? std::optional<qint64>(tag->id) : std::nullopt, callbacks, environment, parent)
{
}

QList<std::function<QCoro::Task<>()>> TagFormController::dependentLoads()
{
    return {[this] { return loadSelectedImage(); }};
}

// Stores the media through setSelectedImage(), which leaves selectedImageId alone.
// applyPickedImage() would write the id as well, and that is meant for a choice made by the user.
QCoro::Task<> TagFormController::loadSelectedImage()
{
    return loadChosenImage(this, &TagFormValues::selectedImageId, QStringLiteral("Failed to load image: "),
                           [](TagFormState &state, const Media &media) { state.setSelectedImage(media); });
}

FormController::SaveJob TagFormController::prepareSave(const QDateTime &now)
{
    // One copy serves the job and both bodies, so they describe the same moment even if the state
    // is edited later.
    const TagFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    // Both bodies are prepared whichever one the save needs. The insert carries the website's id
    // and the time, the update neither, so an update leaves those two columns as they are.
    job.insertBody = encodeRecord(TagFormState::insertPayload(sent, website().id, now));
    job.updateBody = encodeRecord(TagFormState::updatePayload(sent));
    return job;
}

TagFormView::TagFormView(const Website &website, const std::optional<Tag> &tag, const FormCallbacks &callbacks,
                         const ViewEnvironment &environment, QWidget *parent)
    : ContentFormView(new TagFormController(website, tag, callbacks, environment),
                      {QStringLiteral("tagFormView"), QStringLiteral("tag.fill"), Theme::blue(), tr("New Tag"),
                       tr("Edit Tag"), tr("Delete Tag"),
                       tr("Are you sure you want to delete this tag? This action cannot be undone.")},
                      parent)
    , m_controller(static_cast<TagFormController *>(formController()))
{
    TagFormController *form = m_controller;
    // Reads the state anew at each call, so a getter built on it returns the current value and not
    // the one from construction.
    const auto values = [form] { return form->state().values(); };

    auto *name = FormWidgets::lineEdit(QStringLiteral("tagNameField"), page());
    // On a new tag this setter also changes the slug in the state, which the slug field then gets
    // through its own getter. The inner lambda holds the text by reference and so relies on
    // update() running it before it returns.
    bind(name, [values] { return values().tagName; },
         [form](const QString &text) { form->update([&text](TagFormState &state) { state.setTagName(text); }); });
    auto *slug = new SlugField(page());
    bind(slug, [values] { return values().slug; },
         [form](const QString &text) { form->update([&text](TagFormState &state) { state.setSlug(text); }); });
    auto *description = new GrowingTextEdit(2, 4, page());
    description->setObjectName(QStringLiteral("internalDescriptionField"));
    StyledTextFieldModifier::apply(description);
    bind(description, [values] { return values().internalDescription; }, [form](const QString &text) {
        form->update([&text](TagFormState &state) { state.setInternalDescription(text); });
    });
    addSection({}, {
        new FormField(tr("Tag Name"), true, name, std::nullopt, page()),
        new FormField(tr("Slug"), false, slug, tr("URL-friendly version of the tag name"), page()),
        new FormField(tr("Internal Description"), false, description, tr("Internal notes about this tag"), page()),
    });

    auto *image = new ImageField(tr("Image"), QStringLiteral("tagImagePreview"), page());
    // The image needs two getters: the id is the value that gets saved, while the media is what
    // the preview shows and may arrive later than the id. Picking or removing an image sets both
    // together through applyPickedImage().
    bind(image, [values] { return values().selectedImageId; }, [form] { return form->state().selectedImage(); },
         [form](const std::optional<Media> &media) {
             form->update([&media](TagFormState &state) { state.applyPickedImage(media); });
         });
    addSection(tr("Media"), {new FormField(tr("Tag Image"), false, image, tr("Select an image from the media library"),
                                           page())});
    finishLayout();
}

// Takes the name from the state and not from the stored tag, so it reflects unsaved typing; an
// empty name gives the placeholder.
QString TagFormView::subtitle() const
{
    const QString name = m_controller->state().values().tagName;
    return name.isEmpty() ? tr("Untitled") : name;
}
