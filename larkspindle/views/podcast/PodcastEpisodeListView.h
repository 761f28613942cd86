#pragma once

#include "components/list/ListColumn.h"
#include "components/list/TextRow.h"
#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/PodcastEpisode.h"
#include "models/Website.h"

class BackendClient;
class RowDecorations;

// The middle column of the home window while "Podcast Episodes" is chosen:
// the website's episodes, highest number first, searched by title and number,
// with their images' media rows and who is editing each one.
class PodcastEpisodeListView : public ListColumn<PodcastEpisode>
{
public:
    // Without a client the process-wide one is used.
    PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client = nullptr,
                           QWidget *parent = nullptr);
    // The episodes screen's list reads the locks again only when asked
    // (reloadLocksSoon), not when a row is chosen.
    PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client,
                           ListPresentation presentation, QWidget *parent = nullptr);

    // Half a second from now, reads the locks of every episode held then, so a
    // lock a closed form just released is gone.
    void reloadLocksSoon();

    const QHash<qint64, Media> &episodeMedia() const;
    // The live locks, by episode id.
    const QHash<qint64, DocumentLock> &documentLocks() const;

    static bool matches(const PodcastEpisode &episode, const QString &lowerSearch);
    // Rows of one shape have one height (see measureByShape).
    static int rowShape(const PodcastEpisode &episode, bool locked);
    static TextRow row(const PodcastEpisode &episode, const std::optional<DocumentLock> &lock, bool isSelected,
                       const std::optional<Media> &media = std::nullopt, RowUse use = RowUse::Painting);

private:
    PodcastEpisodeListView(const Website &website, SectionState<PodcastEpisode> &state,
                           UnsavedChangesManager &unsavedChanges, RowDecorations *decorations, BackendClient *client,
                           ListPresentation presentation, QWidget *parent);

    RowDecorations *m_decorations;
};
