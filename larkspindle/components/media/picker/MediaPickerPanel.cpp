/*
 * Shows a website's media as a searchable grid, or a loading, error or empty page in its place.
 * The shared state object decides which page applies and which rows and marks it has; typing,
 * loading and uploading each change that state first and then call refresh(), which brings the
 * widgets in line. Loading starts when the panel is first shown. Taps are passed on to the owner,
 * which changes the marks and refreshes the panel itself.
 */
#include "components/media/picker/MediaPickerPanel.h"

#include "backend/BackendError.h"
#include "components/widgets/EmptyStateView.h"
#include "components/widgets/GlassEffectContainer.h"
#include "components/widgets/GlassSurface.h"
#include "components/widgets/LoadingStateView.h"
#include "models/BackendConfig.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/library/MediaGridView.h"
#include "components/media/library/MediaLibraryQueries.h"
#include "components/media/picker/MediaPickerStateBase.h"
#include "components/media/upload/MediaUploadView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Reduces a list to its ids in order, so that refresh() can tell whether the grid already shows
// the same rows. Other fields take no part: a row with the same id but a new caption counts as the
// same.
QList<qint64> idsOf(const QList<Media> &media)
{
    QList<qint64> ids;
    ids.reserve(media.size());
    for (const Media &row : media)
        ids.append(row.id);
    return ids;
}

} // namespace

MediaPickerPanel::MediaPickerPanel(const Website &website, MediaPickerStateBase &state, QWidget *parent)
    : QWidget(parent)
    , m_website(website)
    , m_state(state)
    , m_search(new QLineEdit)
    , m_pages(new QStackedWidget)
    , m_loading(new LoadingStateView(tr("Loading media...")))
    , m_emptyState(new EmptyStateView(QString(), QString(), QString()))
    , m_grid(new MediaGridView)
{
    setObjectName(QStringLiteral("mediaPickerPanel"));

    m_search->setObjectName(QStringLiteral("mediaSearchField"));
    m_search->setPlaceholderText(tr("Search by filename or caption"));
    m_search->setFrame(false);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.searchText = text;
        refresh();
    });
    auto *magnifier = new QLabel;
    const auto tintMagnifier = [magnifier] {
        magnifier->setPixmap(
            Symbols::icon(QStringLiteral("magnifyingglass"), Theme::secondaryText()).pixmap(QSize(14, 14)));
    };
    tintMagnifier();
    // The pixmap has its colour drawn into it, so it must be made again for a new palette rather
    // than just repainted.
    PaletteWatcher::follow(magnifier, tintMagnifier);
    auto *searchRow = new GlassSurface;
    searchRow->setObjectName(QStringLiteral("mediaSearchGlass"));
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    searchLayout->addWidget(magnifier);
    searchLayout->addWidget(m_search, 1);
    auto *searchBar = new GlassEffectContainer(0, searchRow);
    searchBar->setObjectName(QStringLiteral("mediaSearchBar"));

    m_grid->setObjectName(QStringLiteral("mediaGrid"));
    // The marks are looked up while painting, so a changed selection needs a repaint but no new
    // list.
    m_grid->setSelectionPredicate([this](const Media &media) { return m_state.isSelected(media.id); });
    connect(m_grid, &MediaGridView::itemTapped, this, &MediaPickerPanel::itemTapped);

    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_emptyState);
    m_pages->addWidget(m_grid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::standardSpacing);
    layout->addWidget(searchBar);
    layout->addWidget(m_pages, 1);
    // Chooses the starting page from the state as it was handed in, before any load has begun.
    refresh();
}

void MediaPickerPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag keeps later ones from
    // repeating the load and from taking the focus back.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // The picker opens ready to be typed into: its window gives the search
    // field the keyboard as it is activated.
    m_search->setFocus(Qt::OtherFocusReason);
    loadMedia();
}

QCoro::Task<void> MediaPickerPanel::loadMedia()
{
    // The coroutine can outlive the panel, so after the wait nothing of the panel may be used
    // until this guard has been tested.
    QPointer<MediaPickerPanel> self(this);
    m_state.loadStarted();
    refresh();
    // Stays unset when the load fails, which keeps a failure apart from a successful load that
    // returned no rows.
    std::optional<QList<Media>> rows;
    QString failure;
    try {
        rows = co_await MediaLibraryQueries::load(backendClient(), m_website.id);
    } catch (const BackendError &error) {
        // Only the text is kept here, in a local; the state is not touched until the guard below
        // has passed.
        failure = error.description();
    }
    // The picker may have been closed, or its window signed out, meanwhile.
    if (!self)
        co_return;
    if (rows)
        m_state.loadFinished(std::move(*rows));
    else
        m_state.loadFailed(failure);
    refresh();
}

void MediaPickerPanel::showUploadSheet()
{
    // The upload may finish after this panel is gone, so the callback holds a guarded pointer
    // instead of a bare one.
    QPointer<MediaPickerPanel> self(this);
    MediaUploadView::present(this, m_website, [self](std::optional<Media> row) {
        if (!self || !row)
            return;
        self->m_state.uploadCompleted(row);
        self->refresh();
        // Scrolling comes after refresh() because the grid must already hold the new row. If the
        // current search hides that row, the grid does not find its id and stays where it is.
        self->m_grid->scrollToMedia(row->id);
        // Lets the owner renew whatever depends on the selection, such as the count on a confirm
        // button.
        emit self->selectionChanged();
    });
}

void MediaPickerPanel::refresh()
{
    switch (m_state.content()) {
    case MediaPickerStateBase::Content::Loading:
        m_pages->setCurrentWidget(m_loading);
        return;
    case MediaPickerStateBase::Content::Error:
        // The message is read without a test, so content() must report Error only while
        // errorMessage is set.
        m_emptyState->setContent(tr("Error"), QStringLiteral("exclamationmark.triangle"), *m_state.errorMessage);
        m_pages->setCurrentWidget(m_emptyState);
        return;
    case MediaPickerStateBase::Content::Empty:
        m_emptyState->setContent(m_state.emptyTitle(), QStringLiteral("photo.on.rectangle"), m_state.emptyDescription());
        m_pages->setCurrentWidget(m_emptyState);
        return;
    case MediaPickerStateBase::Content::Grid: {
        // With 9, 5, 2 in the grid, a search that still matches all three only repaints, while one
        // that leaves 9, 2 replaces the list.
        const QList<Media> shown = m_state.filteredMedia();
        // Same rows: keep the grid (and its scroll position), only repaint the marks.
        if (idsOf(shown) != idsOf(m_grid->media()))
            m_grid->setMedia(shown);
        else
            m_grid->selectionChanged();
        // The page is switched last, once the grid holds the rows it is to show.
        m_pages->setCurrentWidget(m_grid);
        return;
    }
    }
}
