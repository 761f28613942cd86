/*
 * Lists a website's events as text rows. eventListConfig fills a ListColumnConfig with the
 * functions that load the events, read one again, match a search and describe a row, and the
 * ListColumn base works from it. The config and the view share one RowDecorations, which supplies
 * the media and images of the rows. In the home column a load is followed by reading the media,
 * and the changed signal then has the rows described again with what arrived.
 */
#include "views/events/EventListView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/RowDecorations.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"
#include "models/Graphemes.h"

namespace {

// Makes the function that describes a row. It looks the media up at each call, so a row described
// before its media arrived gets its thumbnail the next time, with no new function needed. It holds
// a bare pointer, so the decorations must outlive it.
std::function<TextRow(const Event &, bool)> describeWith(const RowDecorations *decorations,
                                                         ListPresentation presentation,
                                                         RowUse use = RowUse::Painting)
{
    return [decorations, presentation, use](const Event &event, bool isSelected) {
        return EventListView::row(event, isSelected, decorations->mediaOf(event.mainImage), presentation, use);
    };
}

ListColumnConfig<Event> eventListConfig(qint64 websiteId, std::function<BackendClient &()> backend,
                                        RowDecorations *decorations,
                                        ListPresentation presentation)
{
    ListColumnConfig<Event> config;
    config.texts = {QStringLiteral("eventListView"), QObject::tr("Events"), QObject::tr("Search events"),
                    QObject::tr("Loading events..."), QObject::tr("No Events"), QStringLiteral("calendar"),
                    QObject::tr("No events yet"), QObject::tr("New Event"), QObject::tr("Create Event"),
                    QStringLiteral("Failed to refresh event: ")};
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine. Both
    // captures are used before the co_await; code added after it could read them only while the
    // config's function still exists.
    config.load = [backend, websiteId]() -> QCoro::Task<QList<Event>> {
        Query query = backend().from(QStringLiteral("events"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("start_date"), SortOrder::Descending, Nulls::Last);
        QList<Event> rows = co_await query.fetch<Event>();
        co_return rows;
    };
    // An id that matches no row gives nullopt, which is not a failure: the row is simply no longer
    // there to read.
    config.fetchOne = [backend](qint64 id) -> QCoro::Task<std::optional<Event>> {
        Query query = backend().from(QStringLiteral("events"));
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        const QList<Event> rows = co_await query.fetch<Event>();
        co_return rows.isEmpty() ? std::nullopt : std::optional<Event>(rows.first());
    };
    // Without this step no media are requested, which suits the other presentation, where rows
    // have no thumbnail.
    if (presentation == ListPresentation::HomeColumn)
        config.afterLoad = [decorations](QList<Event> events) -> QCoro::Task<> {
            QList<qint64> ids;
            // Events without an image are skipped and shared images are not merged: images 7, none
            // and 7 give the ids 7, 7.
            for (const Event &event : events)
                if (event.mainImage)
                    ids.append(*event.mainImage);
            return decorations->loadMedia(ids, QStringLiteral("Failed to load media for events: "));
        };
    config.matches = &EventListView::matches;
    config.text = [](const Event &event) { return event.title; };
    // Both functions describe the same row and differ in the RowUse, which row() hands on to
    // thumbnailOf and oneLineText.
    useTextRows<Event>(config, describeWith(decorations, presentation), decorations->images(),
                       describeWith(decorations, presentation, RowUse::Measuring));
    return config;
}

// Puts off the choice of client until a request is made, so the process-wide one is not touched
// while the view is being built. A client that is passed in is held by pointer and must outlive
// the function.
std::function<BackendClient &()> backendOf(BackendClient *client)
{
    return [client]() -> BackendClient & { return client ? *client : backendClient(); };
}

} // namespace

EventListView::EventListView(const Website &website, SectionState<Event> &state,
                             UnsavedChangesManager &unsavedChanges, BackendClient *client, QWidget *parent)
    : EventListView(website, state, unsavedChanges, client, ListPresentation::HomeColumn, parent)
{
}

// Creates the decorations while delegating, because the base's config and the member need the same
// object and the base is built before any member.
EventListView::EventListView(const Website &website, SectionState<Event> &state,
                             UnsavedChangesManager &unsavedChanges, BackendClient *client,
                             ListPresentation presentation, QWidget *parent)
    : EventListView(website, state, unsavedChanges, new RowDecorations(website.id, backendOf(client)), client,
                    presentation, parent)
{
}

EventListView::EventListView(const Website &website, SectionState<Event> &state,
                             UnsavedChangesManager &unsavedChanges, RowDecorations *decorations,
                             BackendClient *client, ListPresentation presentation, QWidget *parent)
    : ListColumn<Event>(state, unsavedChanges,
                        eventListConfig(website.id, backendOf(client), decorations, presentation), parent)
    , m_decorations(decorations)
{
    // The decorations were created without a parent, as the view did not exist yet. From here on
    // the view owns and deletes them.
    m_decorations->setParent(this);
    // The selection is the whole event: a copy read again with other values highlights no row.
    setHighlightsEqualRow(true);
    if (presentation == ListPresentation::Screen)
        setSearchFieldShown(false);
    // The media rows arrive after the rows were first painted.
    connect(m_decorations, &RowDecorations::changed, this, [this] { rowsDecorationChanged(); });
    followRowImages<Event>(m_decorations->images(), this, describeWith(m_decorations, presentation));
}

const QHash<qint64, Media> &EventListView::eventMedia() const
{
    return m_decorations->media();
}

// The search text must already be in lower case, since only the event's side is lowered here:
// "gala" finds "Summer Gala", while "Gala" finds nothing. An absent description never matches.
bool EventListView::matches(const Event &event, const QString &lowerSearch)
{
    return event.title.toLower().contains(lowerSearch)
        || (event.description && event.description->toLower().contains(lowerSearch));
}

// Builds the row from its arguments alone, so the same event, media, presentation and use describe
// the same row. The badges keep a fixed order: draft, weekly news, video.
TextRow EventListView::row(const Event &event, bool isSelected, const std::optional<Media> &media,
                           ListPresentation presentation, RowUse use)
{
    const bool inColumn = presentation == ListPresentation::HomeColumn;
    TextRow row;
    row.isSelected = isSelected;
    if (inColumn)
        row.thumbnail = TextRow::thumbnailOf(use, media, QStringLiteral("calendar"));
    if (event.draft.value_or(false))
        row.badges.append({QObject::tr("Draft"), Theme::orange()});
    if (event.isWeeklyNews.value_or(false))
        row.badges.append({QObject::tr("Weekly News"), Theme::purple()});
    if (inColumn && event.externalVideoUrl && !event.externalVideoUrl->isEmpty())
        row.badges.append({QObject::tr("Video"), Theme::green()});
    row.lines.append({event.title, Theme::TextStyle::Headline});
    // Absent and empty descriptions both get the placeholder; a long one is cut at 100 before it
    // goes into the row.
    const QString description = event.description && !event.description->isEmpty()
        ? Graphemes::prefix(*event.description, 100)
        : QObject::tr("No description");
    row.lines.append({description, Theme::TextStyle::Subheadline, true, 2});
    QString date = QObject::tr("No date set");
    // Without a start date the placeholder stays, even if an end date is stored. The flag passed
    // to oneLineText says, without running the lambda, whether the text will have content: an
    // empty start alone gives false, an empty start with an end gives true because " - " is added.
    if (event.startDate) {
        // A stored date that cannot be read shows as stored.
        date = TextRow::oneLineText(use, !event.startDate->isEmpty() || event.endDate, [&event] {
            QString text = formatDisplayDate(*event.startDate);
            if (event.endDate)
                text += QStringLiteral(" - ") + formatDisplayDate(*event.endDate);
            return text;
        });
    }
    row.lines.append({date, Theme::TextStyle::Caption, true, 1, inColumn ? QFont::Bold : QFont::Normal});
    return row;
}
