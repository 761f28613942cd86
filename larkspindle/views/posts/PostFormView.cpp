/*
 * Builds the page of the post form and ties each input to the controller's state. A field is bound
 * with a getter that reads the state and a setter that sends a change through the controller's
 * update(), so the edited values live in PostFormState. Tags do not use bind(): their signals are
 * connected by hand and a refresher hands the chips their data. finishLayout() comes after the
 * last section has been added.
 */
#include "views/posts/PostFormView.h"

#include "components/form/DateTimePicker.h"
#include "components/form/FormField.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SlugField.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/FormWidgets.h"
#include "components/form/ImageField.h"
#include "components/form/TagChipsField.h"
#include "platform/Theme.h"
#include "views/posts/PostFormController.h"

#include <QCheckBox>
#include <QLineEdit>

// The base class is built first and receives the new controller, so formController() can be read
// for m_controller. The static_cast holds because the object passed in is a PostFormController.
PostFormView::PostFormView(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                           const ViewEnvironment &environment, QWidget *parent)
    : ContentFormView(new PostFormController(website, post, callbacks, environment),
                      {QStringLiteral("postFormView"), QStringLiteral("doc.text.fill"), Theme::blue(), tr("New Post"),
                       tr("Edit Post"), tr("Delete Post"),
                       tr("Are you sure you want to delete this post? This action cannot be undone."), true},
                      parent)
    , m_controller(static_cast<PostFormController *>(formController()))
{
    PostFormController *form = m_controller;
    // Returns a copy of all values, and the getters below return their field by value too, so
    // nothing refers to the temporary once a getter is done.
    const auto values = [form] { return form->state().values(); };
    // Several setters capture their argument by reference in the change they pass on, so update()
    // has to run that change before it returns.
    const auto edit = [form](auto change) { form->update(change); };

    auto *title = FormWidgets::lineEdit(QStringLiteral("titleField"), page());
    // A title edit can change two values: setTitle() also rewrites the slug while no row is
    // stored. The slug getter below reads the result from the same state.
    bind(title, [values] { return values().title; },
         [edit](const QString &text) { edit([&text](PostFormState &state) { state.setTitle(text); }); });
    auto *slug = new SlugField(page());
    bind(slug, [values] { return values().slug; },
         [edit](const QString &text) { edit([&text](PostFormState &state) { state.setSlug(text); }); });
    auto *excerpt = new GrowingTextEdit(2, 4, page());
    excerpt->setObjectName(QStringLiteral("excerptField"));
    StyledTextFieldModifier::apply(excerpt);
    bind(excerpt, [values] { return values().excerpt; },
         [edit](const QString &text) { edit([&text](PostFormState &state) { state.setExcerpt(text); }); });
    // Across the page, the second argument is true for just the fields isComplete() wants filled:
    // title, slug and body.
    addSection({}, {
        new FormField(tr("Title"), true, title, std::nullopt, page()),
        new FormField(tr("Slug"), true, slug,
                      tr("URL-friendly version of the title. Auto-generated but can be customized."), page()),
        new FormField(tr("Excerpt"), false, excerpt, tr("A short summary of the post"), page()),
    });

    auto *image = new ImageField(tr("Image"), QStringLiteral("featuredImagePreview"), page());
    // The id is the value that gets saved, while the second getter supplies the media record
    // belonging to it. applyPickedImage() sets both together, and an empty pick clears both.
    bind(image, [values] { return values().selectedImageId; }, [form] { return form->state().selectedImage(); },
         [edit](const std::optional<Media> &media) {
             edit([&media](PostFormState &state) { state.applyPickedImage(media); });
         });
    auto *videoUrl = FormWidgets::lineEdit(QStringLiteral("externalVideoUrlField"), page());
    bind(videoUrl, [values] { return values().externalVideoUrl; },
         [edit](const QString &text) { edit([&text](PostFormState &state) { state.setExternalVideoUrl(text); }); });
    addSection({}, {
        new FormField(tr("Featured Image"), false, image, tr("Select an image from the media library"), page()),
        new FormField(tr("External Video URL"), false, videoUrl, tr("URL to an external video (YouTube, Vimeo, etc.)"),
                      page()),
    });

    auto *body = new MarkdownEditorField(tr("Body"), true, tr("Supports Markdown formatting"), page());
    bind(body, [values] { return values().postBody; },
         [edit](const QString &text) { edit([&text](PostFormState &state) { state.setPostBody(text); }); });
    addSection({}, {body});

    if (m_controller->tagsEnabled()) {
        auto *tags = new TagChipsField([form] { return form->state().addableTags(); }, page());
        // This connection bypasses bind(), so it asks acceptsEdits() itself before touching the
        // state; the removal below does the same.
        connect(tags, &TagChipsField::tagAdded, this, [this, edit](qint64 id) {
            if (acceptsEdits())
                edit([id](PostFormState &state) { state.addTag(id); });
        });
        connect(tags, &TagChipsField::tagRemoved, this, [this, edit](qint64 id) {
            if (acceptsEdits())
                edit([id](PostFormState &state) { state.removeTag(id); });
        });
        // The last argument tells an empty selection from one whose tags are not loaded: with ids
        // 4 and 9 selected and no available tags, chipTags() is empty but the selection is not.
        addRefresher([tags, form] {
            const PostFormState &state = form->state();
            tags->setTags(state.chipTags(), state.isLoadingTags(), state.canAddTag(), state.postTagsUnread(),
                          state.values().selectedTagIds.isEmpty());
        });
        addSection(tr("Tags"), {new FormField(tr("Tags"), false, tags, tr("Categorize this post with tags"), page())},
                   QStringLiteral("tagsSection"));
    }

    auto *publishDate = DateTimePicker::forForm(QStringLiteral("publishDatePicker"), page());
    bind(publishDate, [values] { return values().publishDate; },
         [edit](const QDateTime &date) { edit([&date](PostFormState &state) { state.setPublishDate(date); }); });
    auto *draft = new QCheckBox(page());
    draft->setObjectName(QStringLiteral("draftToggle"));
    bind(draft, [values] { return values().isDraft; },
         [edit](bool on) { edit([on](PostFormState &state) { state.setDraft(on); }); });
    addSection(tr("Publish Options"), {
        new FormField(tr("Publish Date & Time"), false, publishDate, std::nullopt, page()),
        new FormField(tr("Draft"), false, draft, tr("Mark this post as a draft (not published)"), page()),
    });
    // Kept last, after the optional tags section and the publish options are in place.
    finishLayout();
}

// Reads the title being edited, not the stored one, so an emptied title gives "Untitled".
QString PostFormView::subtitle() const
{
    const QString title = m_controller->state().values().title;
    return title.isEmpty() ? tr("Untitled") : title;
}
