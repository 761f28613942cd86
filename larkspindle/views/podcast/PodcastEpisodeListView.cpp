/*
 * Shows a website's podcast episodes as a searchable list whose rows also carry a thumbnail and
 * the editor holding the episode's lock. A config of callbacks drives the base list: it loads the
 * episodes, then their media, then their locks. One decorations object holds those media and
 * locks; the row builders look them up by id at each call, and its change signal makes the list
 * update row heights. That object has to exist before the base class is constructed, because the
 * callbacks capture it, so the constructors delegate until it can be passed in.
 */
#include "views/podcast/PodcastEpisodeListView.h"

#include <QPointer>

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/locks/EditingIndicator.h"
#include "components/list/RowDecorations.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"

#include <memory>


namespace {

const QString lockType = QStringLiteral("podcast_episode");
const QString lockFailure = QStringLiteral("Failed to load document locks: ");

// The choice between the given client and the process-wide one is made at each call, not here. The
// client is held as a bare pointer, so a client passed in must outlive the returned function.
std::function<BackendClient &()> backendOf(BackendClient *client)
{
    return [client]() -> BackendClient & { return client ? *client : backendClient(); };
}

QList<qint64> idsOf(const QList<PodcastEpisode> &episodes)
{
    QList<qint64> ids;
    for (const PodcastEpisode &episode : episodes)
        ids.append(episode.id);
    return ids;
}

// The returned function reads lock and media when it is called, so a row built after a load shows
// the new state without a new describer. It holds the decorations as a bare pointer and must not
// outlive them.
std::function<TextRow(const PodcastEpisode &, bool)> describeWith(const RowDecorations *decorations,
                                                                  RowUse use = RowUse::Painting)
{
    return [decorations, use](const PodcastEpisode &episode, bool isSelected) {
        return PodcastEpisodeListView::row(episode, decorations->lockOf(episode.id), isSelected,
                                           decorations->mediaOf(episode.image), use);
    };
}

// The load, lock and row callbacks share the decorations by bare pointer, which holds because the
// list that keeps this config also owns them. The home column alone gets a selection callback.
ListColumnConfig<PodcastEpisode> episodeListConfig(qint64 websiteId, std::function<BackendClient &()> backend,
                                                   RowDecorations *decorations,
                                                   ListPresentation presentation)
{
    ListColumnConfig<PodcastEpisode> config;
    config.texts = {QStringLiteral("podcastEpisodeListView"), QObject::tr("Podcast Episodes"),
                    QObject::tr("Search episodes"), QObject::tr("Loading episodes..."), QObject::tr("No Episodes"),
                    QStringLiteral("mic"), QObject::tr("No podcast episodes yet"), QObject::tr("New Episode"),
                    QObject::tr("Create Episode"), QStringLiteral("Failed to refresh episode: ")};
    config.load = [backend, websiteId]() -> QCoro::Task<QList<PodcastEpisode>> {
        Query query = backend().from(QStringLiteral("podcast_episodes"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("episode_number"), SortOrder::Descending);
        QList<PodcastEpisode> rows = co_await query.fetch<PodcastEpisode>();
        co_return rows;
    };
    // An id without a row gives nullopt, which keeps an episode that no longer exists apart from a
    // failed read, which throws.
    config.fetchOne = [backend](qint64 id) -> QCoro::Task<std::optional<PodcastEpisode>> {
        Query query = backend().from(QStringLiteral("podcast_episodes"));
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        const QList<PodcastEpisode> rows = co_await query.fetch<PodcastEpisode>();
        co_return rows.isEmpty() ? std::nullopt : std::optional<PodcastEpisode>(rows.first());
    };
    // The ids of the episodes held, for lock reads after a selection.
    auto heldIds = std::make_shared<QList<qint64>>();
    // The ids are stored before the first await, so a row chosen while the media are still being
    // read already asks for the locks of this load's episodes. The list is taken by value because
    // the coroutine needs it again after suspending.
    config.afterLoad = [decorations, heldIds](QList<PodcastEpisode> episodes) -> QCoro::Task<> {
        *heldIds = idsOf(episodes);
        QList<qint64> mediaIds;
        for (const PodcastEpisode &episode : episodes)
            if (episode.image)
                mediaIds.append(*episode.image);
        // The list, and its decorations with it, may go while the media are read.
        QPointer<RowDecorations> guard(decorations);
        const QString mediaFailure = QString::fromLatin1("Failed to load media for episodes: ");
        co_await decorations->loadMedia(mediaIds, mediaFailure);
        if (!guard)
            co_return;
        co_await decorations->loadLocks(lockType, idsOf(episodes), lockFailure);
    };
    // The form that opens takes the episode's lock: show it a moment later.
    if (presentation == ListPresentation::HomeColumn)
        config.selected = [decorations, heldIds](const PodcastEpisode &) {
            // The ids are fetched through a callback instead of being copied now, so a load that
            // finishes before the locks are read is taken into account.
            decorations->reloadLocksSoon(lockType, [heldIds] { return *heldIds; }, lockFailure);
        };
    config.matches = &PodcastEpisodeListView::matches;
    config.text = [](const PodcastEpisode &episode) { return episode.title; };
    useTextRows<PodcastEpisode>(config, describeWith(decorations), decorations->images(),
                                describeWith(decorations, RowUse::Measuring));
    // Only the presence of a lock counts here, not who holds it, so a lock passing from one user
    // to another leaves the shape as it was.
    measureByShape<PodcastEpisode>(config, [decorations](const PodcastEpisode &episode) {
        return PodcastEpisodeListView::rowShape(episode, decorations->locks().contains(episode.id));
    });
    return config;
}

} // namespace

PodcastEpisodeListView::PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               QWidget *parent)
    : PodcastEpisodeListView(website, state, unsavedChanges, client, ListPresentation::HomeColumn, parent)
{
}

PodcastEpisodeListView::PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               ListPresentation presentation, QWidget *parent)
    : PodcastEpisodeListView(website, state, unsavedChanges, new RowDecorations(website.id, backendOf(client)),
                             client, presentation, parent)
{
}

// The decorations come in as a parameter because the base class needs them for its config before
// m_decorations is initialised.
PodcastEpisodeListView::PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                                               UnsavedChangesManager &unsavedChanges, RowDecorations *decorations,
                                               BackendClient *client, ListPresentation presentation,
                                               QWidget *parent)
    : ListColumn<PodcastEpisode>(state, unsavedChanges,
                                 episodeListConfig(website.id, backendOf(client), decorations, presentation),
                                 parent)
    , m_decorations(decorations)
{
    // The decorations were created without a parent; from here the list owns them and they are
    // deleted with it.
    m_decorations->setParent(this);
    // The selection is the whole episode: a copy read again with other values highlights no row.
    setHighlightsEqualRow(true);
    // The home window's column gives way to the indicator during every load,
    // until the thumbnails and locks are read too; a cleared selection reloads
    // it and leaves the scrolling to the user.
    if (presentation == ListPresentation::HomeColumn) {
        setLoadingShown(LoadingShown::EveryLoad);
        setScrollsBackWhenCleared(false);
    }
    connect(m_decorations, &RowDecorations::changed, this,
            [this](const QList<qint64> &resizedIds) { rowHeightsChanged(resizedIds); });
    followRowImages<PodcastEpisode>(m_decorations->images(), this, describeWith(m_decorations));
}

void PodcastEpisodeListView::reloadLocksSoon()
{
    // The whole list, not the search's result.
    QPointer<PodcastEpisodeListView> self(this);
    // The ids are gathered when the callback runs, and a list destroyed by then yields none.
    m_decorations->reloadLocksSoon(
        lockType, [self] { return self ? idsOf(self->rows()) : QList<qint64>(); }, lockFailure);
}

const QHash<qint64, Media> &PodcastEpisodeListView::episodeMedia() const
{
    return m_decorations->media();
}

const QHash<qint64, DocumentLock> &PodcastEpisodeListView::documentLocks() const
{
    return m_decorations->locks();
}

// The search must already be in lower case, since only the title is lowered here. The number
// matches on any part of its digits: "12" finds episodes 12, 112 and 120. An empty search matches
// every episode.
bool PodcastEpisodeListView::matches(const PodcastEpisode &episode, const QString &lowerSearch)
{
    return episode.title.toLower().contains(lowerSearch)
        || QString::number(episode.episodeNumber).contains(lowerSearch);
}

// Each property has its own bit, so different combinations never share a number: a locked draft
// without a date gives 1 + 2 = 3, an unlocked published episode with a date gives 4. An unset
// draft flag counts as not a draft.
int PodcastEpisodeListView::rowShape(const PodcastEpisode &episode, bool locked)
{
    // What changes a row's height: the badges on its first line and whether
    // it has a date line. The title never wraps.
    return (episode.draft.value_or(false) ? 1 : 0) | (locked ? 2 : 0) | (episode.publishDate.isEmpty() ? 0 : 4);
}

// The conditions for the draft badge, the lock and the date line are the same ones rowShape
// encodes. A new element that changes the height has to be added there too, or rows of different
// heights would share one shape.
TextRow PodcastEpisodeListView::row(const PodcastEpisode &episode, const std::optional<DocumentLock> &lock,
                                    bool isSelected, const std::optional<Media> &media, RowUse use)
{
    TextRow row;
    row.isSelected = isSelected;
    row.thumbnail = TextRow::thumbnailOf(use, media, QStringLiteral("mic"));
    row.badgeLineText =
        TextRow::oneLineText(use, true, [&episode] { return QObject::tr("Episode %1").arg(episode.episodeNumber); });
    if (episode.draft.value_or(false))
        row.badges.append({QObject::tr("Draft"), Theme::orange()});
    if (lock) {
        row.editingInitials = EditingIndicator::initials(lock->lockedByUser);
        row.editingAvatarUrl = EditingIndicator::avatarUrl(*lock);
    }
    TextRow::Line title{episode.title, Theme::TextStyle::Headline};
    // A locked episode's title is drawn at half opacity; the row's shape already differs through
    // the editor's badge, not through this.
    title.opacity = lock ? 0.5 : 1.0;
    row.lines.append(title);
    // The date line is appended even without a publish date; the flag passed along tells whether
    // it has text.
    row.lines.append({TextRow::oneLineText(use, !episode.publishDate.isEmpty(),
                                           [&episode] { return episode.formattedPublishDate(); }),
                      Theme::TextStyle::Caption, true});
    return row;
}
