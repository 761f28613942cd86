#include "views/posts/PostFormView.h"

#include "components/AsyncAction.h"
#include "components/DocumentLockBanner.h"
#include "components/FlowLayout.h"
#include "components/FormField.h"
#include "components/FormHeaderBar.h"
#include "components/FormHeaderBarModifier.h"
#include "components/GrowingTextEdit.h"
#include "components/MarkdownEditorField.h"
#include "components/SaveState.h"
#include "components/SlugField.h"
#include "components/TipTapWebView.h"
#include "components/StyledTextFieldModifier.h"
#include "platform/ActivityIndicator.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "services/DocumentLockManager.h"
#include "views/media/MediaPickerView.h"
#include "views/media/MediaPreview.h"
#include "views/posts/PostFormController.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<void> save(QPointer<PostFormController> controller)
{
    if (controller)
        co_await controller->savePost();
}

QCoro::Task<void> remove(QPointer<PostFormController> controller)
{
    if (controller)
        co_await controller->deletePost();
}

// A rounded group of fields on the form's background, optionally headed.
QWidget *formSection(const QString &header, const QList<QWidget *> &fields, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(6);
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, block);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::DemiBold));
        title->setContentsMargins(12, 0, 0, 0);
        blockLayout->addWidget(title);
    }
    auto *panel = new QFrame(block);
    panel->setObjectName(QStringLiteral("formSection"));
    const auto paint = [panel] {
        panel->setStyleSheet(QStringLiteral("#formSection { background: %1; border-radius: %2px; }")
                                 .arg(Theme::textBackground().name())
                                 .arg(Theme::panelRadius));
    };
    paint();
    PaletteWatcher::follow(panel, paint);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    panelLayout->setSpacing(16);
    for (QWidget *field : fields)
        panelLayout->addWidget(field);
    blockLayout->addWidget(panel);
    return block;
}

QLineEdit *styledLineEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    StyledTextFieldModifier::apply(edit);
    return edit;
}

QPushButton *largeBorderedButton(const QString &name, const QString &text, const QString &symbol,
                                 const QColor &tint, QWidget *parent)
{
    auto *button = new QPushButton(Symbols::icon(symbol, tint), text, parent);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(34);
    if (tint.isValid())
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(tint.name()));
    return button;
}

} // namespace

PostFormView::PostFormView(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                           const ViewEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_controller(new PostFormController(website, post, callbacks, environment, this))
{
    setObjectName(QStringLiteral("postFormView"));
    const bool creating = m_controller->isCreating();

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("postFormContent"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildToolbar(callbacks));

    m_chrome = new FormHeaderBarModifier(m_controller->saveState(), m_content);
    FormHeaderBar *header = m_chrome->headerBar();
    header->setIcon(QStringLiteral("doc.text.fill"), Theme::blue());
    header->setTitle(creating ? tr("New Post") : tr("Edit Post"));
    header->setSaveLabel(creating ? tr("Create") : tr("Save"));
    header->setSaveAction([controller = QPointer<PostFormController>(m_controller)] { return save(controller); });
    m_chrome->setContent(buildSections());
    contentLayout->addWidget(m_chrome, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // Only the banner; enabling the content also depends on the save.
    DocumentLockBanner::attach(m_controller->lockManager(), this, nullptr);

    connectEdits();
    connect(m_controller, &PostFormController::stateChanged, this, &PostFormView::refresh);
    connect(m_controller, &PostFormController::errorMessageChanged, this, &PostFormView::refresh);
    connect(m_controller, &PostFormController::busyChanged, this, &PostFormView::refreshEnabled);
    connect(m_controller->lockManager(), &DocumentLockManager::isLockedByOtherUserChanged, this,
            &PostFormView::refreshEnabled);
    // Deleted in a host that gave no onDelete: leave the way the host offers, or close our own window.
    connect(m_controller, &PostFormController::dismissRequested, this, [this, onCancel = callbacks.onCancel] {
        if (onCancel)
            onCancel();
        else if (isWindow())
            close();
    });
    refresh();
    refreshEnabled();
}

PostFormView::~PostFormView()
{
    // The fields go first, while the form is whole: whatever they signal on the way out is not an edit.
    m_refreshing = true;
    delete m_content;
}

QWidget *PostFormView::buildToolbar(const FormCallbacks &callbacks)
{
    auto *bar = new QWidget(m_content);
    bar->setObjectName(QStringLiteral("postFormToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    if (callbacks.onCancel) {
        auto *close = new QPushButton(tr("Close"), bar);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QPushButton::clicked, this, [onCancel = callbacks.onCancel] { onCancel(); });
        row->addWidget(close);
    }
    row->addStretch();
    auto *title = new QLabel(m_controller->isCreating() ? tr("New Post") : tr("Edit Post"), bar);
    title->setObjectName(QStringLiteral("navigationTitle"));
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    row->addWidget(title);
    row->addStretch();
    return bar;
}

QWidget *PostFormView::buildSections()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("postFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("postFormPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 16, 20, 20);
    pageLayout->setSpacing(20);

    m_title = styledLineEdit(QStringLiteral("titleField"), page);
    m_slug = new SlugField(page);
    m_excerpt = new GrowingTextEdit(2, 4, page);
    m_excerpt->setObjectName(QStringLiteral("excerptField"));
    StyledTextFieldModifier::apply(m_excerpt);
    pageLayout->addWidget(formSection({}, {
        new FormField(tr("Title"), true, m_title, std::nullopt, page),
        new FormField(tr("Slug"), true, m_slug,
                      tr("URL-friendly version of the title. Auto-generated but can be customized."), page),
        new FormField(tr("Excerpt"), false, m_excerpt, tr("A short summary of the post"), page),
    }, page));

    m_videoUrl = styledLineEdit(QStringLiteral("externalVideoUrlField"), page);
    pageLayout->addWidget(formSection({}, {
        new FormField(tr("Featured Image"), false, buildImageField(), tr("Select an image from the media library"),
                      page),
        new FormField(tr("External Video URL"), false, m_videoUrl, tr("URL to an external video (YouTube, Vimeo, etc.)"),
                      page),
    }, page));

    m_body = new MarkdownEditorField(tr("Body"), true, tr("Supports Markdown formatting"), page);
    pageLayout->addWidget(formSection({}, {m_body}, page));

    if (m_controller->tagsEnabled()) {
        QWidget *tags = formSection(tr("Tags"), {new FormField(tr("Tags"), false, buildTagsField(),
                                                               tr("Categorize this post with tags"), page)}, page);
        tags->setObjectName(QStringLiteral("tagsSection"));
        pageLayout->addWidget(tags);
    }

    m_publishDate = new QDateTimeEdit(page);
    m_publishDate->setObjectName(QStringLiteral("publishDatePicker"));
    m_publishDate->setCalendarPopup(true);
    m_publishDate->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
    m_publishDate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_draft = new QCheckBox(page);
    m_draft->setObjectName(QStringLiteral("draftToggle"));
    pageLayout->addWidget(formSection(tr("Publish Options"), {
        new FormField(tr("Publish Date & Time"), false, m_publishDate, std::nullopt, page),
        new FormField(tr("Draft"), false, m_draft, tr("Mark this post as a draft (not published)"), page),
    }, page));

    m_errorText = new QLabel(page);
    m_errorText->setObjectName(QStringLiteral("errorLabel"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextFormat(Qt::PlainText);
    auto *errorRow = new QWidget(page);
    auto *errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto *errorIcon = new QLabel(errorRow);
    errorIcon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), Theme::red()).pixmap(16, 16));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_errorText, 1);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::red().name()));
    m_errorSection = formSection({}, {errorRow}, page);
    m_errorSection->setObjectName(QStringLiteral("errorSection"));
    pageLayout->addWidget(m_errorSection);

    if (!m_controller->isCreating()) {
        auto *deleteButton = largeBorderedButton(QStringLiteral("deleteButton"), tr("Delete Post"),
                                                 QStringLiteral("trash"), Theme::red(), page);
        connect(deleteButton, &QPushButton::clicked, this, &PostFormView::confirmDelete);
        pageLayout->addWidget(formSection({}, {deleteButton}, page));
    }
    pageLayout->addStretch();
    scroll->setWidget(page);
    return scroll;
}

QWidget *PostFormView::buildImageField()
{
    auto *field = new QWidget;
    auto *stack = new QVBoxLayout(field);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_previewBox = new QWidget(field);
    m_previewBox->setObjectName(QStringLiteral("featuredImagePreview"));
    auto *overlay = new QGridLayout(m_previewBox);
    overlay->setContentsMargins(0, 0, 0, 0);
    m_preview = new MediaPreview(m_previewBox);
    overlay->addWidget(m_preview, 0, 0);
    auto *remove = new QToolButton(m_previewBox);
    remove->setObjectName(QStringLiteral("removeImageButton"));
    remove->setAccessibleName(tr("Remove Image"));
    remove->setAutoRaise(true);
    remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::red()));
    remove->setIconSize(QSize(22, 22));
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; margin: 4px; }"));
    overlay->addWidget(remove, 0, 0, Qt::AlignTop | Qt::AlignRight);
    connect(remove, &QToolButton::clicked, this, [this] { edit([](PostFormState &state) { state.removeImage(); }); });
    stack->addWidget(m_previewBox);

    m_chooseImage = largeBorderedButton(QStringLiteral("chooseImageButton"), tr("Select Image"),
                                        QStringLiteral("photo.on.rectangle"), QColor(), field);
    connect(m_chooseImage, &QPushButton::clicked, this, &PostFormView::chooseImage);
    stack->addWidget(m_chooseImage);
    return field;
}

QWidget *PostFormView::buildTagsField()
{
    auto *field = new QWidget;
    auto *stack = new QVBoxLayout(field);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *spinner = new ActivityIndicator(field, 16);
    spinner->setObjectName(QStringLiteral("tagsLoadingIndicator"));
    m_tagsSpinner = spinner;
    stack->addWidget(m_tagsSpinner, 0, Qt::AlignLeft);
    m_tagChips = new QWidget(field);
    m_tagChips->setObjectName(QStringLiteral("tagChips"));
    new FlowLayout(6, m_tagChips);
    stack->addWidget(m_tagChips);
    m_noTags = new QLabel(tr("No tags selected"), field);
    m_noTags->setObjectName(QStringLiteral("noTagsLabel"));
    m_noTags->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_noTags->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
    stack->addWidget(m_noTags);

    m_addTag = new QToolButton(field);
    m_addTag->setObjectName(QStringLiteral("addTagButton"));
    m_addTag->setText(tr("Add Tag"));
    m_addTag->setIcon(Symbols::icon(QStringLiteral("plus.circle")));
    m_addTag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addTag->setPopupMode(QToolButton::InstantPopup);
    m_addTagMenu = new QMenu(m_addTag);
    m_addTagMenu->setObjectName(QStringLiteral("addTagMenu"));
    m_addTag->setMenu(m_addTagMenu);
    connect(m_addTagMenu, &QMenu::aboutToShow, this, &PostFormView::fillAddTagMenu);
    stack->addWidget(m_addTag, 0, Qt::AlignLeft);
    return field;
}

void PostFormView::connectEdits()
{
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&text](PostFormState &state) { state.setTitle(text); }); });
    connect(m_slug, &SlugField::slugEdited, this,
            [this](const QString &text) { edit([&text](PostFormState &state) { state.setSlug(text); }); });
    connect(m_excerpt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_excerpt->text();
        edit([&text](PostFormState &state) { state.setExcerpt(text); });
    });
    connect(m_videoUrl, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&text](PostFormState &state) { state.setExternalVideoUrl(text); }); });
    connect(m_body, &MarkdownEditorField::textChanged, this,
            [this](const QString &text) { edit([&text](PostFormState &state) { state.setPostBody(text); }); });
    connect(m_publishDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &date) {
        edit([&date](PostFormState &state) { state.setPublishDate(date); });
    });
    connect(m_draft, &QCheckBox::toggled, this,
            [this](bool draft) { edit([draft](PostFormState &state) { state.setDraft(draft); }); });
}

void PostFormView::edit(const std::function<void(PostFormState &)> &change)
{
    if (m_refreshing)
        return;
    m_controller->update(change);
}

void PostFormView::refresh()
{
    const PostFormState &state = m_controller->state();
    const PostFormState::Values &values = state.values();
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);

    if (m_title->text() != values.title)
        m_title->setText(values.title);
    m_slug->setSlug(values.slug);
    m_excerpt->showText(values.excerpt);
    if (m_videoUrl->text() != values.externalVideoUrl)
        m_videoUrl->setText(values.externalVideoUrl);
    if (m_body->text() != values.postBody)
        m_body->setText(values.postBody);
    if (m_publishDate->dateTime() != values.publishDate)
        m_publishDate->setDateTime(values.publishDate.toLocalTime());
    m_draft->setChecked(values.isDraft);

    FormHeaderBar *header = m_chrome->headerBar();
    header->setSubtitle(values.title.isEmpty() ? tr("Untitled") : values.title);
    header->setSaveDisabled(!state.canSave());

    refreshImage();
    refreshTags();
    const std::optional<QString> error = m_controller->errorMessage();
    m_errorText->setText(error.value_or(QString()));
    m_errorSection->setVisible(error.has_value());
}

void PostFormView::refreshImage()
{
    const std::optional<Media> &image = m_controller->state().selectedImage();
    m_previewBox->setVisible(image.has_value());
    if (image && m_preview->url() != image->publicURL())
        m_preview->setMedia(*image);
    m_chooseImage->setText(image ? tr("Change Image") : tr("Select Image"));
}

void PostFormView::refreshTags()
{
    if (!m_tagChips)
        return;
    const PostFormState &state = m_controller->state();
    const bool loading = state.isLoadingTags();
    const bool anySelected = !state.values().selectedTagIds.isEmpty();
    m_tagsSpinner->setVisible(loading);
    m_tagChips->setVisible(!loading && anySelected);
    m_noTags->setVisible(!loading && !anySelected);

    const QList<Tag> chips = state.chipTags();
    QList<qint64> chipIds;
    for (const Tag &tag : chips)
        chipIds.append(tag.id);
    if (chipIds != m_shownChipIds) {
        m_shownChipIds = chipIds;
        // A chip may be the sender of this change (its remove button), so it goes later.
        for (QWidget *old : m_tagChips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        for (const Tag &tag : chips) {
            auto *chip = new QFrame(m_tagChips);
            chip->setObjectName(QStringLiteral("tagChip"));
            chip->setProperty("tagId", tag.id);
            const QColor blue = Theme::blue();
            chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border-radius: 11px; }"
                                               " QLabel, QToolButton { color: %2; border: none; background: transparent; }")
                                    .arg(Theme::withAlpha(blue, 0.15).name(QColor::HexArgb), blue.name()));
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(8, 4, 8, 4);
            row->setSpacing(4);
            auto *name = new QLabel(tag.tagName, chip);
            name->setTextFormat(Qt::PlainText);
            name->setFont(Theme::font(Theme::TextStyle::Caption));
            row->addWidget(name);
            auto *remove = new QToolButton(chip);
            remove->setObjectName(QStringLiteral("removeTagButton"));
            remove->setAccessibleName(tr("Remove %1").arg(tag.tagName));
            remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), blue));
            remove->setIconSize(QSize(12, 12));
            const qint64 id = tag.id;
            connect(remove, &QToolButton::clicked, this,
                    [this, id] { edit([id](PostFormState &state) { state.removeTag(id); }); });
            row->addWidget(remove);
            m_tagChips->layout()->addWidget(chip);
            chip->show();
        }
    }

    m_addTag->setEnabled(state.canAddTag());
}

// Built when it opens: rebuilding it on every change could delete the action being triggered.
void PostFormView::fillAddTagMenu()
{
    m_addTagMenu->clear();
    for (const Tag &tag : m_controller->state().addableTags()) {
        QAction *action = m_addTagMenu->addAction(tag.tagName);
        action->setObjectName(QStringLiteral("addTagAction"));
        action->setData(tag.id);
        const qint64 id = tag.id;
        connect(action, &QAction::triggered, this, [this, id] { edit([id](PostFormState &state) { state.addTag(id); }); });
    }
}

void PostFormView::refreshEnabled()
{
    m_content->setEnabled(!m_controller->isBusy() && !m_controller->lockManager()->isLockedByOtherUser());
}

void PostFormView::chooseImage()
{
    const QPointer<PostFormController> controller(m_controller);
    MediaPickerView::present(this, m_controller->website(), m_controller->state().values().selectedImageId,
                             MediaPickerView::MediaType::Image, [controller](const Media &media) {
                                 if (controller)
                                     controller->update([&media](PostFormState &state) { state.applyPickedImage(media); });
                             });
}

void PostFormView::confirmDelete()
{
    if (m_deleteConfirmation)
        return;
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Delete Post"),
                                   tr("Are you sure you want to delete this post? This action cannot be undone."),
                                   QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteConfirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = dialog->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton *cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button != confirm)
            return;
        const QPointer<PostFormController> controller(m_controller);
        startAsyncAction(m_controller, [controller] { return remove(controller); });
    });
    m_deleteConfirmation = dialog;
    dialog->open();
}

void PostFormView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_controller->appear();
}

void PostFormView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_controller->disappear();
}
