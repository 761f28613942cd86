#pragma once

#include "components/list/ListColumn.h"
#include "components/list/TextRow.h"
#include "models/Event.h"
#include "models/Media.h"
#include "models/Website.h"

class BackendClient;
class RowDecorations;

// The middle column of the home window while "Events" is chosen: the
// website's events, latest start first and undated ones last, searched by
// title and description, with the media rows of their images read alongside.
class EventListView : public ListColumn<Event>
{
public:
    // Without a client the process-wide one is used.
    EventListView(const Website &website, SectionState<Event> &state, UnsavedChangesManager &unsavedChanges,
                  BackendClient *client = nullptr, QWidget *parent = nullptr);
    // The events screen's list: no search field, and rows of text and badges only
    // (no thumbnail, no "Video" badge, the date in the regular weight), so no
    // media are read.
    EventListView(const Website &website, SectionState<Event> &state, UnsavedChangesManager &unsavedChanges,
                  BackendClient *client, ListPresentation presentation, QWidget *parent = nullptr);

    // The media rows of the events' images, by id.
    const QHash<qint64, Media> &eventMedia() const;

    static bool matches(const Event &event, const QString &lowerSearch);
    static TextRow row(const Event &event, bool isSelected, const std::optional<Media> &media = std::nullopt,
                       ListPresentation presentation = ListPresentation::HomeColumn, RowUse use = RowUse::Painting);

private:
    EventListView(const Website &website, SectionState<Event> &state, UnsavedChangesManager &unsavedChanges,
                  RowDecorations *decorations, BackendClient *client, ListPresentation presentation,
                  QWidget *parent);

    RowDecorations *m_decorations;
};
