#include "views/users/LinksAndTagsEditor.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Query.h"
#include "components/AsyncAction.h"
#include "components/editor/CaretInView.h"
#include "components/widgets/BusySpinner.h"
#include "components/widgets/FocusChain.h"
#include "components/form/FormField.h"
#include "components/form/FormController.h"
#include "components/form/FormWidgets.h"
#include "components/form/TagChipsField.h"
#include "models/AppUser.h"
#include "models/BackendConfig.h"
#include "models/DateFormatting.h"
#include "platform/ActivityIndicator.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "services/UnsavedChangesManager.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QList<qint64> sortedIds(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The rows of a read, or none when it failed: the failure is printed after
// `failurePrefix` and the shown rows stay as they were.
template<class T>
QCoro::Task<std::optional<QList<T>>> fetchOrPrint(std::function<Query()> build, QString failurePrefix)
{
    try {
        const Query query = build();
        QList<T> rows = co_await query.template fetch<T>();
        co_return rows;
    } catch (const std::exception &error) {
        FormController::printLine(failurePrefix + FormController::describe(error));
    }
    co_return std::nullopt;
}

} // namespace

LinksAndTagsEditor::LinksAndTagsEditor(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_spinner(new BusySpinner(this))
{
    setObjectName(QStringLiteral("linksAndTagsEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(buildLinksSection());
    if (m_options.showsTags)
        layout->addWidget(buildTagsSection());
    connect(m_spinner, &BusySpinner::frameChanged, this, &LinksAndTagsEditor::refresh);
    refresh();
}

LinksAndTagsEditor::~LinksAndTagsEditor() = default;

LinksAndTagsEditor *LinksAndTagsEditor::forForm(FormController *form, Options options, QWidget *parent)
{
    options.client = [form = QPointer<FormController>(form)]() -> BackendClient & {
        return form ? form->client() : backendClient();
    };
    auto *editor = new LinksAndTagsEditor(std::move(options), parent);
    connect(editor, &LinksAndTagsEditor::errorOccurred, form, &FormController::reportError);
    // After "Discard" the form's later reads (an image, the links, the
    // website's tags) come before the person's tags: the tags take no pick
    // until the form has read them all.
    editor->m_formIsLoading = [form = QPointer<FormController>(form)] { return form && form->isLoading(); };
    connect(form, &FormController::stateChanged, editor, &LinksAndTagsEditor::refresh);
    form->addLoad([editor = QPointer<LinksAndTagsEditor>(editor), form = QPointer<FormController>(form)]()
                      -> QCoro::Task<> {
        // Taken now, as the step starts: its reads answer for this load only.
        std::function<bool()> current = form ? form->loadStillCurrent() : std::function<bool()>();
        if (editor)
            co_await editor->load(std::move(current));
    });
    // A pick not yet stored by "Save Tags" stays out of the form's change
    // test (and its Save), but every way out of the form on screen asks
    // about it, and "Discard" drops it.
    if (UnsavedChangesManager *guard = form->guard()) {
        editor->m_guard = guard;
        guard->watchFormEdits(
            editor,
            [editor = QPointer<LinksAndTagsEditor>(editor), form = QPointer<FormController>(form)] {
                return editor && form && form->isOnScreen() && editor->tagsChanged();
            },
            [editor = QPointer<LinksAndTagsEditor>(editor)] {
                if (editor)
                    editor->dropTagEdits();
            });
    }
    return editor;
}

BackendClient &LinksAndTagsEditor::client() const
{
    return m_options.client ? m_options.client() : backendClient();
}

QWidget *LinksAndTagsEditor::buildLinksSection()
{
    m_newLinkTitle = FormWidgets::lineEdit(QStringLiteral("newLinkTitleField"), this);
    m_newLinkTitle->setPlaceholderText(tr("e.g. LinkedIn"));
    m_newLinkUrl = FormWidgets::lineEdit(QStringLiteral("newLinkUrlField"), this);
    m_newLinkUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(m_newLinkTitle, &QLineEdit::textChanged, this, &LinksAndTagsEditor::refresh);
    connect(m_newLinkUrl, &QLineEdit::textChanged, this, &LinksAndTagsEditor::refresh);

    m_addLinkButton = new QPushButton(this);
    m_addLinkButton->setObjectName(QStringLiteral("addLinkButton"));
    connect(m_addLinkButton, &QPushButton::clicked, this, [this] {
        // The button is disabled while the link is written, which would send
        // the keyboard on to whatever follows (a tag's remove button): it goes
        // where the next link is typed.
        if (m_addLinkButton->hasFocus())
            m_newLinkTitle->setFocus(Qt::OtherFocusReason);
        const QPointer<LinksAndTagsEditor> self(this);
        startAsyncAction(this, [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->addLink();
        });
    });
    auto *addRow = new QWidget(this);
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->addWidget(m_addLinkButton);
    addLayout->addStretch(1);

    auto *list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    m_linksLoading = new QWidget(list);
    m_linksLoading->setObjectName(QStringLiteral("linksLoading"));
    auto *loadingLayout = new QHBoxLayout(m_linksLoading);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new ActivityIndicator(m_linksLoading, 16));
    loadingLayout->addWidget(new QLabel(tr("Loading links..."), m_linksLoading));
    loadingLayout->addStretch(1);
    listLayout->addWidget(m_linksLoading);
    m_noLinks = new QLabel(tr("No social links added yet"), list);
    m_noLinks->setObjectName(QStringLiteral("noLinksLabel"));
    m_noLinks->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_noLinks->setForegroundRole(QPalette::PlaceholderText);
    listLayout->addWidget(m_noLinks);
    m_linkRows = new QWidget(list);
    m_linkRows->setObjectName(QStringLiteral("linkRows"));
    m_linkRowsLayout = new QVBoxLayout(m_linkRows);
    m_linkRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_linkRowsLayout->setSpacing(10);
    listLayout->addWidget(m_linkRows);

    QWidget *section = FormWidgets::section(tr("Social Links"),
                                            {new FormField(tr("Title"), true, m_newLinkTitle, std::nullopt, this),
                                             new FormField(tr("URL"), true, m_newLinkUrl, std::nullopt, this),
                                             addRow, list},
                                            this);
    section->setObjectName(QStringLiteral("socialLinksSection"));
    return section;
}

QWidget *LinksAndTagsEditor::buildTagsSection()
{
    m_tagChips = new TagChipsField([this] {
        QList<Tag> addable;
        for (const Tag &tag : std::as_const(m_allTags)) {
            if (!m_selectedTagIds.contains(tag.id))
                addable.append(tag);
        }
        return addable;
    }, this);
    m_tagChips->setObjectName(QStringLiteral("userTagsField"));
    connect(m_tagChips, &TagChipsField::tagAdded, this, &LinksAndTagsEditor::selectTag);
    connect(m_tagChips, &TagChipsField::tagRemoved, this, &LinksAndTagsEditor::deselectTag);

    m_saveTagsButton = new QPushButton(this);
    m_saveTagsButton->setObjectName(QStringLiteral("saveTagsButton"));
    m_saveTagsButton->setDefault(false);
    m_saveTagsButton->setAutoDefault(false);
    connect(m_saveTagsButton, &QPushButton::clicked, this, [this] {
        // The button is disabled while the tags are written, which would send
        // the keyboard on out of the section: it rests on the button's row
        // meanwhile, and comes back to the tags once they are written.
        if (m_saveTagsButton->hasFocus())
            m_saveTagsRow->setFocus(Qt::OtherFocusReason);
        const QPointer<LinksAndTagsEditor> self(this);
        startAsyncAction(this, [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->saveUserTags();
        });
    });
    auto *saveRow = new QWidget(this);
    m_saveTagsRow = saveRow;
    saveRow->installEventFilter(this);
    auto *saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    saveLayout->addWidget(m_saveTagsButton);
    saveLayout->addStretch(1);

    // While a read is out the chips take no pick: they say so, dimmed.
    m_tagsLoading = new QWidget(this);
    m_tagsLoading->setObjectName(QStringLiteral("tagsLoading"));
    auto *loadingLayout = new QHBoxLayout(m_tagsLoading);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new ActivityIndicator(m_tagsLoading, 16));
    auto *loadingText = new QLabel(tr("Loading tags…"), m_tagsLoading);
    loadingText->setObjectName(QStringLiteral("tagsLoadingText"));
    loadingText->setFont(Theme::font(Theme::TextStyle::Subheadline));
    loadingText->setForegroundRole(QPalette::PlaceholderText);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    m_tagsLoading->hide();

    QWidget *section = FormWidgets::section(
        tr("User Tags"),
        {new FormField(tr("Tags"), false, m_tagChips, m_options.tagsDescription, this), m_tagsLoading, saveRow},
        this);
    section->setObjectName(QStringLiteral("userTagsSection"));
    return section;
}

QWidget *LinksAndTagsEditor::linkRow(const Link &link)
{
    auto *row = new QWidget(m_linkRows);
    row->setObjectName(QStringLiteral("linkRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(link.title, row);
    title->setObjectName(QStringLiteral("linkTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    auto *url = new QLabel(link.url, row);
    url->setObjectName(QStringLiteral("linkUrl"));
    url->setTextFormat(Qt::PlainText);
    url->setFont(Theme::font(Theme::TextStyle::Caption));
    url->setForegroundRole(QPalette::PlaceholderText);
    url->setMinimumWidth(0);
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(url);
    layout->addLayout(texts, 1);
    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("deleteLinkButton"));
    remove->setIcon(Symbols::icon(QStringLiteral("trash"), Theme::red()));
    remove->setAutoRaise(true);
    remove->setAccessibleName(tr("Delete %1").arg(link.title));
    remove->setProperty("linkId", link.id);
    connect(remove, &QToolButton::clicked, this, [this, link] { confirmDelete(link); });
    layout->addWidget(remove);
    return row;
}

void LinksAndTagsEditor::confirmDelete(const Link &link)
{
    m_linkToDelete = link;
    // A dialog already answered may still be on its way out: it asks nothing.
    if (m_deleteConfirmation && m_deleteConfirmation->isVisible())
        return;
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Delete Link"),
                                   tr("Are you sure you want to delete this link?"), QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteLinkConfirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = dialog->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDeleteLinkButton"));
    QPushButton *cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // The link the dialog asks about, whatever another delete clears meanwhile.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, confirm, link](QAbstractButton *button) {
        if (button != confirm)
            return;
        const QPointer<LinksAndTagsEditor> self(this);
        const Link target = m_linkToDelete.value_or(link);
        startAsyncAction(this, [self, target]() -> QCoro::Task<void> {
            if (self)
                co_await self->deleteLink(target);
        });
    });
    m_deleteConfirmation = dialog;
    dialog->open();
}

QCoro::Task<> LinksAndTagsEditor::load(std::function<bool()> current)
{
    const QPointer<LinksAndTagsEditor> self(this);
    co_await loadLinks(current);
    if (!self || !m_options.showsTags || (current && !current()))
        co_return;
    co_await loadTags(current);
    if (!self || (current && !current()))
        co_return;
    co_await loadUserTags(current);
}

QCoro::Task<> LinksAndTagsEditor::loadLinks(std::function<bool()> current)
{
    const QPointer<LinksAndTagsEditor> self(this);
    m_isLoadingLinks = true;
    refresh();
    std::optional<QList<Link>> links = co_await fetchOrPrint<Link>([this] {
        Query query = client().from(QStringLiteral("links"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("user_id"), m_options.userId)
            .order(QStringLiteral("created_at"), SortOrder::Descending);
        return query;
    }, QStringLiteral("Failed to load links: "));
    // A newer load is out or done: its answer stands, not this one.
    if (!self || (current && !current()))
        co_return;
    if (links)
        m_links = std::move(*links);
    m_isLoadingLinks = false;
    refresh();
}

QCoro::Task<> LinksAndTagsEditor::loadTags(std::function<bool()> current)
{
    const QPointer<LinksAndTagsEditor> self(this);
    m_isLoadingTags = true;
    refresh();
    std::optional<QList<Tag>> tags = co_await fetchOrPrint<Tag>([this] {
        Query query = client().from(QStringLiteral("tags"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), m_options.website.id)
            .order(QStringLiteral("tag_name"), SortOrder::Ascending);
        return query;
    }, QStringLiteral("Failed to load tags: "));
    if (!self || (current && !current()))
        co_return;
    if (tags)
        m_allTags = std::move(*tags);
    m_isLoadingTags = false;
    refresh();
}

QCoro::Task<> LinksAndTagsEditor::loadUserTags(std::function<bool()> current)
{
    const QPointer<LinksAndTagsEditor> self(this);
    const std::optional<QList<AppUserTag>> rows = co_await fetchOrPrint<AppUserTag>([this] {
        Query query = client().from(QStringLiteral("app_user_tags"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("user_id"), m_options.userId)
            .eq(QStringLiteral("website_id"), m_options.website.id);
        return query;
    }, QStringLiteral("Failed to load user tags: "));
    // The pick made since a newer load read the tags is kept.
    if (!self || (current && !current()))
        co_return;
    m_userTagsFailed = !rows;
    if (!rows) {
        refresh();
        co_return;
    }
    QSet<qint64> ids;
    for (const AppUserTag &row : *rows)
        ids.insert(row.tagId);
    m_selectedTagIds = ids;
    m_originalTagIds = ids;
    // What is stored is read: a tag whose insert lost its answer is among
    // these tags or was never stored, and is unsure no more.
    m_unsureTagIds.clear();
    m_droppedUnsureTagIds.clear();
    m_userTagsLoaded = true;
    refresh();
}

QCoro::Task<> LinksAndTagsEditor::addLink()
{
    const QString title = m_newLinkTitle->text();
    const QString url = m_newLinkUrl->text();
    // Used as typed: a title of blanks is a title.
    if (title.isEmpty() || url.isEmpty() || m_isAddingLink)
        co_return;
    const QPointer<LinksAndTagsEditor> self(this);
    m_isAddingLink = true;
    refresh();
    const LinkInsert row{title, url, m_options.userId, std::nullopt,
                         DateFormatting::isoText(QDateTime::currentDateTimeUtc())};
    try {
        Query query = client().from(QStringLiteral("links"));
        query.insert(encodeRecord(row));
        co_await query.executeWithoutResult();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_isAddingLink = false;
        refresh();
        emit errorOccurred(FormController::describe(error));
        co_return;
    }
    if (!self)
        co_return;
    // Emptied for the next link, unless the user typed in them while the insert ran.
    if (m_newLinkTitle->text() == title)
        m_newLinkTitle->clear();
    if (m_newLinkUrl->text() == url)
        m_newLinkUrl->clear();
    // The list always comes back from the backend, the new row with it.
    co_await loadLinks();
    if (!self)
        co_return;
    m_isAddingLink = false;
    refresh();
}

QCoro::Task<> LinksAndTagsEditor::deleteLink(Link link)
{
    // A link being deleted takes no second delete.
    if (m_deletingLinkIds.contains(link.id))
        co_return;
    const QPointer<LinksAndTagsEditor> self(this);
    m_deletingLinkIds.insert(link.id);
    refresh();
    const auto finish = [this, &link] {
        m_deletingLinkIds.remove(link.id);
        if (m_linkToDelete && m_linkToDelete->id == link.id)
            m_linkToDelete.reset();
        refresh();
    };
    bool removed = false;
    try {
        Query query = client().from(QStringLiteral("links"));
        query.remove().eq(QStringLiteral("id"), link.id).returning(QStringLiteral("id"));
        removed = !(co_await query.execute()).toArray().isEmpty();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        finish();
        emit errorOccurred(FormController::describe(error));
        co_return;
    }
    if (!self)
        co_return;
    // Row security refuses a delete by deleting nothing; the list is read
    // again either way, so it shows what is stored.
    if (!removed)
        emit errorOccurred(
            tr("The link was not deleted: it no longer exists, or you are not allowed to delete it."));
    co_await loadLinks();
    if (self)
        finish();
}

bool LinksAndTagsEditor::isBusyWithTags() const
{
    if (!m_options.showsTags || canEditTags())
        return false;
    const bool formLoading = m_formIsLoading && m_formIsLoading();
    return formLoading || !m_userTagsFailed;
}

void LinksAndTagsEditor::dropTagEdits()
{
    // A save under way settles the selection itself.
    if (m_isSavingTags)
        return;
    // A tag whose insert lost its answer goes with the pick: whether it was
    // stored after all the next reading of the person's tags tells, or, when
    // that reading fails, the next "Save Tags".
    m_selectedTagIds = m_originalTagIds;
    m_droppedUnsureTagIds += m_unsureTagIds;
    m_unsureTagIds.clear();
    refresh();
}

void LinksAndTagsEditor::reportTagEdits()
{
    const bool edits = tagsChanged();
    if (edits == m_reportedTagEdits)
        return;
    m_reportedTagEdits = edits;
    if (m_guard)
        m_guard->formEditsChanged(this);
}

bool LinksAndTagsEditor::tagsChanged() const
{
    return m_selectedTagIds != m_originalTagIds || !(m_unsureTagIds - m_selectedTagIds).isEmpty();
}

QString LinksAndTagsEditor::tagNames(QSet<qint64> ids) const
{
    QStringList names;
    for (const Tag &tag : m_allTags)
        if (ids.remove(tag.id))
            names.append(tag.tagName);
    for (const qint64 id : sortedIds(ids))
        names.append(QString::number(id));
    return names.join(QStringLiteral(", "));
}

void LinksAndTagsEditor::selectTag(qint64 tagId)
{
    if (!canEditTags() || m_isSavingTags)
        return;
    const bool rowWasShown = m_saveTagsRow->isVisibleTo(this);
    m_selectedTagIds.insert(tagId);
    refresh();
    // The user's own change: it counts again after a reset gave the edits up.
    if (m_guard)
        m_guard->formEditsChanged(this);
    followSaveTagsRow(rowWasShown);
}

void LinksAndTagsEditor::deselectTag(qint64 tagId)
{
    if (!canEditTags() || m_isSavingTags)
        return;
    const bool rowWasShown = m_saveTagsRow->isVisibleTo(this);
    m_selectedTagIds.remove(tagId);
    refresh();
    if (m_guard)
        m_guard->formEditsChanged(this);
    followSaveTagsRow(rowWasShown);
}

void LinksAndTagsEditor::followSaveTagsRow(bool rowWasShown)
{
    m_followingSaveTagsRow = !rowWasShown && m_saveTagsRow->isVisibleTo(this);
    if (!m_followingSaveTagsRow)
        return;
    // The form's content grows once its layout has run: tried again then.
    if (QScrollArea *area = CaretInView::formArea(this))
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &LinksAndTagsEditor::bringSaveTagsRowIntoView, Qt::UniqueConnection);
    QMetaObject::invokeMethod(this, &LinksAndTagsEditor::bringSaveTagsRowIntoView, Qt::QueuedConnection);
}

void LinksAndTagsEditor::bringSaveTagsRowIntoView()
{
    if (!m_followingSaveTagsRow)
        return;
    if (!m_saveTagsRow->isVisible()) {
        m_followingSaveTagsRow = false;
        return;
    }
    // Done once the form's content reaches the whole row.
    if (CaretInView::bringIntoView(m_saveTagsRow, m_saveTagsRow->rect()))
        m_followingSaveTagsRow = false;
}

bool LinksAndTagsEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_saveTagsRow && m_followingSaveTagsRow
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &LinksAndTagsEditor::bringSaveTagsRowIntoView, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> LinksAndTagsEditor::saveUserTags()
{
    if (!canEditTags() || m_isSavingTags || !tagsChanged())
        co_return;
    const QPointer<LinksAndTagsEditor> self(this);
    QSet<qint64> added = m_selectedTagIds - m_originalTagIds;
    // A tag whose insert lost its answer may be stored: unticked, it is removed like a stored one.
    const QSet<qint64> mayBeStored = m_unsureTagIds | m_droppedUnsureTagIds;
    const QSet<qint64> removed = (m_originalTagIds | mayBeStored) - m_selectedTagIds;
    const qint64 userId = m_options.userId;
    const qint64 websiteId = m_options.website.id;
    BackendClient &backend = client();
    // Built before the awaits: GCC 12 cannot keep a braced list alive across one.
    const QList<std::pair<QString, qint64>> owner{{QStringLiteral("user_id"), userId},
                                                  {QStringLiteral("website_id"), websiteId}};
    m_isSavingTags = true;
    refresh();
    try {
        // Tags whose insert lost its answer may be stored already: looked up, not sent twice.
        if (const QSet<qint64> unsure = added & mayBeStored; !unsure.isEmpty()) {
            const QSet<qint64> stored = co_await FormController::storedLinks(backend, QStringLiteral("app_user_tags"),
                                                                              owner, QStringLiteral("tag_id"), unsure);
            if (!self)
                co_return;
            m_unsureTagIds -= unsure;
            m_droppedUnsureTagIds -= unsure;
            m_originalTagIds += stored;
            added -= stored;
        }
        // Added first: a failure after this step costs the person no tag they kept.
        if (!added.isEmpty()) {
            const QString now = DateFormatting::isoText(QDateTime::currentDateTimeUtc());
            QJsonArray rows;
            for (qint64 tagId : sortedIds(added))
                rows.append(encodeRecord(AppUserTagInsert{userId, tagId, websiteId, now}));
            Query insert = backend.from(QStringLiteral("app_user_tags"));
            insert.insert(rows);
            try {
                co_await insert.executeWithoutResult();
            } catch (const BackendError &error) {
                if (self && error.mayHaveReachedServer())
                    m_unsureTagIds += added;
                throw;
            }
            if (!self)
                co_return;
            m_originalTagIds += added;
        }
        if (!removed.isEmpty()) {
            const QSet<qint64> gone = co_await FormController::removeLinks(
                backend, QStringLiteral("app_user_tags"), owner, QStringLiteral("tag_id"), removed);
            if (!self)
                co_return;
            // Every tag asked for is settled now: gone, or read back as still stored.
            const QSet<qint64> kept = removed - gone;
            m_originalTagIds -= gone;
            m_originalTagIds += kept;
            m_unsureTagIds -= removed;
            m_droppedUnsureTagIds -= removed;
            if (!kept.isEmpty())
                throw BackendError(tr("These tags were not removed: %1. They are still stored; you may not be "
                                      "allowed to remove them.")
                                       .arg(tagNames(kept)));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_isSavingTags = false;
        const bool keyboardResting = m_saveTagsRow->hasFocus();
        refresh();
        if (keyboardResting)
            keyboardBackToTags();
        emit errorOccurred(FormController::describe(error));
        co_return;
    }
    m_isSavingTags = false;
    // Read before the row hides, which sends the keyboard on.
    const bool keyboardResting = m_saveTagsRow->hasFocus();
    refresh();
    if (keyboardResting)
        keyboardBackToTags();
}

void LinksAndTagsEditor::keyboardBackToTags()
{
    // "Save Tags" again where the save failed; where it hid, the tags' own
    // controls, "Add Tag" first, the nearest chip's remove button without it.
    QList<QWidget *> candidates{m_saveTagsButton};
    candidates << m_tagChips->findChild<QToolButton *>(QStringLiteral("addTagButton"));
    const QList<QToolButton *> removes = m_tagChips->findChildren<QToolButton *>(QStringLiteral("removeTagButton"));
    for (auto chip = removes.crbegin(); chip != removes.crend(); ++chip)
        candidates << *chip;
    for (QWidget *candidate : std::as_const(candidates)) {
        if (candidate && candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void LinksAndTagsEditor::refresh()
{
    const bool adding = m_isAddingLink;
    m_spinner->setRunning(adding || m_isSavingTags);
    if (adding) {
        m_addLinkButton->setText({});
        m_addLinkButton->setIcon(m_spinner->icon(Theme::text()));
    } else {
        m_addLinkButton->setText(tr("Add Link"));
        m_addLinkButton->setIcon(Symbols::icon(QStringLiteral("plus")));
    }
    m_addLinkButton->setEnabled(!m_newLinkTitle->text().isEmpty() && !m_newLinkUrl->text().isEmpty() && !adding);
    refreshLinks();
    refreshDeleteButtons();

    if (m_tagChips) {
        QList<Tag> chips;
        bool anyAddable = false;
        for (const Tag &tag : std::as_const(m_allTags)) {
            if (m_selectedTagIds.contains(tag.id))
                chips.append(tag);
            else
                anyAddable = true;
        }
        // Chosen tags that are not among the website's tags (or without the
        // website's tags) have no chip: the flow stays empty, with no text.
        m_tagChips->setTags(chips, false, anyAddable && !m_isLoadingTags, m_userTagsFailed,
                            m_selectedTagIds.isEmpty());
        m_tagChips->setEnabled(canEditTags() && !m_isSavingTags);
        const bool busy = isBusyWithTags();
        m_tagsLoading->setVisible(busy);
        m_tagChips->setAccessibleDescription(busy ? tr("Loading tags…") : QString());
        // Shown only while the selection differs from what is stored.
        m_saveTagsRow->setVisible(tagsChanged());
        m_saveTagsButton->setEnabled(canEditTags() && !m_isSavingTags);
        if (m_isSavingTags) {
            m_saveTagsButton->setText({});
            m_saveTagsButton->setIcon(m_spinner->icon(Theme::text()));
        } else {
            m_saveTagsButton->setText(tr("Save Tags"));
            m_saveTagsButton->setIcon(Symbols::icon(QStringLiteral("checkmark")));
        }
    }
    reportTagEdits();
}

void LinksAndTagsEditor::refreshLinks()
{
    m_linksLoading->setVisible(m_isLoadingLinks);
    m_noLinks->setVisible(!m_isLoadingLinks && m_links.isEmpty());
    m_linkRows->setVisible(!m_isLoadingLinks && !m_links.isEmpty());
    if (m_shownLinks == m_links)
        return;
    m_shownLinks = m_links;
    while (QLayoutItem *item = m_linkRowsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Tab meets the rows where they show: after "Add Link", above them.
    QWidget *previous = m_addLinkButton;
    for (const Link &link : std::as_const(m_links)) {
        QWidget *row = linkRow(link);
        m_linkRowsLayout->addWidget(row);
        FocusChain::placeAfter(row, previous);
        previous = row;
    }
}

void LinksAndTagsEditor::refreshDeleteButtons()
{
    for (QToolButton *button : m_linkRows->findChildren<QToolButton *>(QStringLiteral("deleteLinkButton")))
        button->setEnabled(!m_deletingLinkIds.contains(button->property("linkId").toLongLong()));
}
