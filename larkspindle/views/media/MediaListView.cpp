/*
 * Shows a website's media as one of five stacked pages and runs the loads, deletes, edits and
 * uploads that change the list. Each of these changes m_media, m_isLoading or m_errorMessage and
 * then calls updateContent(), which alone picks the page and feeds the grid. The network work runs
 * in coroutines on the UI object, so they hold a QPointer and check it after waiting before they
 * touch a member. The first load starts when the view is first shown, not when it is built.
 */
#include "views/media/MediaListView.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "components/AsyncAction.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/EmptyStateView.h"
#include "components/widgets/LoadingStateView.h"
#include "components/list/RefreshToolbarButton.h"
#include "models/BackendConfig.h"
#include "platform/Symbols.h"
#include "views/media/MediaCardGridView.h"
#include "views/media/MediaDeletion.h"
#include "views/media/MediaEditSheet.h"
#include "components/media/library/MediaLibraryQueries.h"
#include "components/media/upload/MediaUploadView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

MediaListView::MediaListView(const Website &website, QWidget *parent)
    : MediaListView(website, true, parent)
{
}

MediaListView::MediaListView(const Website &website, bool hasSearch, QWidget *parent)
    : QWidget(parent), m_website(website), m_hasSearch(hasSearch)
{
    // The object name tells the two variants apart for lookups and style rules.
    setObjectName(hasSearch ? QStringLiteral("mediaListView") : QStringLiteral("mediaView"));

    auto *title = new QLabel(tr("Media"), this);
    title->setObjectName(QStringLiteral("listTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);

    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    if (hasSearch) {
        auto *refresh = new RefreshToolbarButton([this]() -> QCoro::Task<> { return loadMedia(); }, this);
        refresh->setObjectName(QStringLiteral("refreshButton"));
        header->addWidget(refresh);
    } else {
        // No button, but the load stays the view's refresh action.
        auto *refresh = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
        // The shortcut's default context is the window, so it works without focus on this view
        // itself.
        connect(refresh, &QShortcut::activated, this, [this] { startAsyncAction(this, [this] { return loadMedia(); }); });
    }
    auto *upload = new QToolButton(this);
    upload->setObjectName(QStringLiteral("uploadButton"));
    upload->setIcon(Symbols::icon(QStringLiteral("plus")));
    upload->setToolTip(tr("Upload Media"));
    upload->setAccessibleName(tr("Upload Media"));
    upload->setAutoRaise(true);
    connect(upload, &QToolButton::clicked, this, &MediaListView::showUploadSheet);
    header->addWidget(upload);

    if (hasSearch) {
        m_searchField = new QLineEdit(this);
        m_searchField->setObjectName(QStringLiteral("searchField"));
        m_searchField->setPlaceholderText(tr("Search media"));
        m_searchField->setClearButtonEnabled(true);
        // Typing and setSearchText() share one path, because the field's signal ends in the same
        // slot.
        connect(m_searchField, &QLineEdit::textChanged, this, &MediaListView::setSearchText);
    }

    auto *loading = new LoadingStateView(tr("Loading media..."), this);
    m_errorView = new EmptyStateView(tr("Error"), QStringLiteral("exclamationmark.triangle"), {}, this);
    m_errorView->setObjectName(QStringLiteral("errorState"));
    m_emptyView = new EmptyStateView(tr("No Media"), QStringLiteral("photo.on.rectangle"), tr("No media files yet"),
                                     this);
    m_emptyView->setObjectName(QStringLiteral("emptyState"));
    QPushButton *emptyUpload = m_emptyView->addAction(tr("Upload Media"));
    emptyUpload->setObjectName(QStringLiteral("emptyUploadButton"));
    connect(emptyUpload, &QPushButton::clicked, this, &MediaListView::showUploadSheet);
    m_noResultsView = new EmptyStateView({}, EmptyStateView::searchResultsSymbol(), {}, this);
    m_noResultsView->setObjectName(QStringLiteral("noResultsState"));
    m_grid = new MediaCardGridView(this);
    m_grid->setObjectName(QStringLiteral("mediaGrid"));
    connect(m_grid, &MediaGridView::itemTapped, this, &MediaListView::openEditSheet);
    connect(m_grid, &MediaCardGridView::deleteRequested, this, &MediaListView::requestDelete);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("mediaContent"));
    // Page order follows Content.
    m_stack->addWidget(loading);
    // The indexes are cast to and from Content, so a page added or moved here needs the same
    // change in the enum: Loading is 0, Error 1, Empty 2, NoResults 3 and Grid 4.
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_emptyView);
    m_stack->addWidget(m_noResultsView);
    m_stack->addWidget(m_grid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 0, 0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(0, 0, 8, 0);
    top->addLayout(header);
    // The field exists only with search, so the pointer stays null in the other variant.
    if (m_searchField)
        top->addWidget(m_searchField);
    layout->addLayout(top);
    layout->addWidget(m_stack, 1);
    // Needs the stack and the pages to exist. m_isLoading starts true and the stack already stands
    // on page 0, so this first call emits no contentChanged().
    updateContent();
}

// Tests the flags in order of rank. With an empty library both mediaEmpty and filteredEmpty are
// true, and testing mediaEmpty first gives "No Media" instead of a search that found nothing.
MediaListView::Content MediaListView::contentFor(bool isLoading, bool hasError, bool mediaEmpty, bool filteredEmpty)
{
    if (isLoading)
        return Content::Loading;
    if (hasError)
        return Content::Error;
    if (mediaEmpty)
        return Content::Empty;
    if (filteredEmpty)
        return Content::NoResults;
    return Content::Grid;
}

MediaListView::Content MediaListView::content() const
{
    // Reads the page back from the stack, so there is no second copy of the state to keep in step.
    return static_cast<Content>(m_stack->currentIndex());
}

QList<Media> MediaListView::filteredMedia() const
{
    return MediaLibraryQueries::filtered(m_media, m_hasSearch ? m_searchText : QString());
}

void MediaListView::setSearchText(const QString &text)
{
    if (!m_hasSearch || m_searchText == text)
        return;
    // Stored before the field is written: setText() emits textChanged, which calls this method
    // again, and the equal text then ends that inner call at the guard above.
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    updateContent();
}

void MediaListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadStarted) {
        // Set before the load begins and not cleared again, so hiding and showing the view does
        // not reload it.
        m_loadStarted = true;
        startAsyncAction(this, [this] { return loadMedia(); });
    }
}

// Fetches the whole list and replaces m_media only on success. After a BackendError the old items
// stay in memory, but the error page covers them until another load clears the message.
QCoro::Task<> MediaListView::loadMedia()
{
    QPointer<MediaListView> self(this);
    m_isLoading = true;
    // Clearing the message first lets a retry leave the error page; updateContent() then shows the
    // loading page before the wait begins.
    m_errorMessage.reset();
    updateContent();
    std::optional<QList<Media>> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await MediaLibraryQueries::load(backendClient(), m_website.id);
    } catch (const BackendError &error) {
        // The handler only notes the text. Members are left alone until the check below has shown
        // that the view still exists.
        failure = error.description();
    }
    if (!self)
        co_return;
    if (loaded) {
        m_media = std::move(*loaded);
        m_grid->refreshFileSizes();
    } else
        m_errorMessage = failure;
    // Must come before updateContent(), since a running load outranks the other pages and also
    // holds back returnFocus().
    m_isLoading = false;
    updateContent();
    emit loadFinished();
}

// Takes the item by value, so the coroutine keeps its own copy while it waits, even if m_media is
// replaced meanwhile.
QCoro::Task<> MediaListView::deleteMedia(Media media)
{
    // A second delete of the same item would find its row gone and report a
    // failure for the delete that worked.
    if (m_deletingIds.contains(media.id))
        co_return;
    m_deletingIds.insert(media.id);
    QPointer<MediaListView> self(this);
    const MediaDeletionOutcome outcome = co_await MediaDeletion::run(backendClient(), media);
    if (!self)
        co_return;
    m_deletingIds.remove(media.id);
    // The row result and the message are handled separately: an outcome may carry both, and then
    // the item leaves the list while the error page is shown.
    if (outcome.rowDeleted)
        m_media.removeIf([&](const Media &item) { return item.id == media.id; });
    if (outcome.errorMessage)
        m_errorMessage = outcome.errorMessage;
    updateContent();
}

void MediaListView::openEditSheet(qint64 mediaId)
{
    const auto found = std::find_if(m_media.cbegin(), m_media.cend(), [&](const Media &m) { return m.id == mediaId; });
    // The id may no longer be in the list, for example after a delete, and then nothing opens.
    if (found == m_media.cend())
        return;
    QPointer<MediaListView> self(this);
    // The callback holds a QPointer, so a report that arrives after the view is gone does nothing.
    DialogSheet *sheet = MediaEditSheet::present(this, *found, [self] {
        if (self)
            startAsyncAction(self, [self]() -> QCoro::Task<> { return self->loadMedia(); });
    });
    connect(sheet, &QDialog::finished, this, [this, mediaId] {
        // Remembers the item first and then tries at once. If a reload is running, returnFocus()
        // keeps the id and the updateContent() after the load tries again.
        m_returnFocusTo = mediaId;
        returnFocus();
    });
}

void MediaListView::returnFocus()
{
    if (!m_returnFocusTo || m_isLoading || m_stack->currentWidget() != m_grid)
        return;
    // The exchange empties the request as it reads it, so focus is given once and later updates do
    // not pull it back to this item.
    m_grid->focusMedia(*std::exchange(m_returnFocusTo, std::nullopt));
}

// Only asks the question; the deletion starts from the dialog's Delete button. An id that is not
// in the list, or whose deletion is under way, is ignored.
void MediaListView::requestDelete(qint64 mediaId)
{
    const auto found = std::find_if(m_media.cbegin(), m_media.cend(), [&](const Media &m) { return m.id == mediaId; });
    if (found == m_media.cend() || m_deletingIds.contains(mediaId))
        return;
    // Set on each request, because the dialog is built once and reused: its click handler reads
    // this member instead of capturing the first item.
    m_mediaToDelete = *found;
    if (!m_deleteConfirmation) {
        auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Delete Media"),
                                       tr("Are you sure you want to delete this media? This action cannot be undone."),
                                       QMessageBox::NoButton, this);
        dialog->setObjectName(QStringLiteral("deleteConfirmation"));
        dialog->setWindowModality(Qt::WindowModal);
        QPushButton *remove = dialog->addButton(tr("Delete"), QMessageBox::DestructiveRole);
        remove->setObjectName(QStringLiteral("confirmDeleteButton"));
        QPushButton *cancel = dialog->addButton(QMessageBox::Cancel);
        cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
        // Cancel is the default button, so pressing Enter straight away does not delete.
        dialog->setDefaultButton(cancel);
        connect(remove, &QPushButton::clicked, this, [this] {
            // The item is copied into the action, so a later request that overwrites
            // m_mediaToDelete cannot change which one this deletion removes.
            if (m_mediaToDelete)
                startAsyncAction(this, [this, media = *m_mediaToDelete] { return deleteMedia(media); });
        });
        m_deleteConfirmation = dialog;
    }
    if (!m_deleteConfirmation->isVisible())
        m_deleteConfirmation->open();
}

void MediaListView::showUploadSheet()
{
    QPointer<MediaListView> self(this);
    MediaUploadView::present(this, m_website, [self](std::optional<Media> media) {
        if (self)
            self->uploadCompleted(media);
    });
}

void MediaListView::uploadCompleted(const std::optional<Media> &media)
{
    // With search, even a report without a row causes a reload. Without search there is nothing to
    // insert then, so an empty report is dropped.
    if (m_hasSearch) {
        startAsyncAction(this, [this] { return loadMedia(); });
        return;
    }
    if (!media)
        return;
    m_media.prepend(*media);
    // The new row is visible at once only if no load is running and no error is set, as both
    // outrank the grid.
    updateContent();
}

// Brings the visible page in line with the members, so code that changes the list, the flags or
// the search text has to call it afterwards.
void MediaListView::updateContent()
{
    const QList<Media> shown = filteredMedia();
    const Content next = contentFor(m_isLoading, m_errorMessage.has_value(), m_media.isEmpty(), shown.isEmpty());
    if (m_errorMessage)
        m_errorView->setContent(tr("Error"), QStringLiteral("exclamationmark.triangle"), *m_errorMessage);
    if (next == Content::NoResults)
        m_noResultsView->showSearchResults(m_searchText);
    // The grid is fed only when it will be shown; under another page it keeps its earlier items
    // until the next update that ends in Grid.
    if (next == Content::Grid)
        m_grid->setMedia(shown);
    const int page = static_cast<int>(next);
    // The signal reports a change of page, not of content: a search that narrows 10 cards to 3
    // stays on Grid and emits nothing.
    if (m_stack->currentIndex() != page) {
        m_stack->setCurrentIndex(page);
        emit contentChanged(next);
    }
    // Comes after the page switch, since focus is given only while the grid is the current page.
    returnFocus();
}
