/*
 * Lists one website's testimonials, newest first, and defines how they are searched and drawn.
 * testimonialListConfig gathers the texts, the two backend reads and the static matches and row
 * functions, and the constructor hands that config to ListColumn, which calls them as needed.
 * Search and rows both use displayName() and previewText(), so a search looks at the same texts
 * the row is built from.
 */
#include "views/testimonials/TestimonialListView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"

namespace {

ListColumnConfig<Testimonial> testimonialListConfig(qint64 websiteId, BackendClient *client)
{
    // With no client given, the process-wide one is fetched anew for each read instead of being
    // stored in the config.
    const auto backend = [client]() -> BackendClient & { return client ? *client : backendClient(); };
    ListColumnConfig<Testimonial> config;
    config.texts = {QStringLiteral("testimonialListView"), QObject::tr("Testimonials"),
                    QObject::tr("Search testimonials"), QObject::tr("Loading testimonials..."),
                    QObject::tr("No Testimonials"), QStringLiteral("star"), QObject::tr("No testimonials yet"),
                    QObject::tr("New Testimonial"), QObject::tr("Create Testimonial"),
                    QStringLiteral("Failed to refresh testimonial: ")};
    config.load = [backend, websiteId]() -> QCoro::Task<QList<Testimonial>> {
        Query query = backend().from(QStringLiteral("testimonials"));
        // Nulls::Last puts testimonials without a date below all dated ones, so they do not push
        // the newest off the top.
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("date"), SortOrder::Descending, Nulls::Last);
        QList<Testimonial> rows = co_await query.fetch<Testimonial>();
        co_return rows;
    };
    config.fetchOne = [backend](qint64 id) -> QCoro::Task<std::optional<Testimonial>> {
        Query query = backend().from(QStringLiteral("testimonials"));
        // Filters by id alone, without the website. An empty answer becomes nullopt below rather
        // than an error.
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        const QList<Testimonial> rows = co_await query.fetch<Testimonial>();
        co_return rows.isEmpty() ? std::nullopt : std::optional<Testimonial>(rows.first());
    };
    config.matches = &TestimonialListView::matches;
    config.text = [](const Testimonial &testimonial) { return testimonial.displayName(); };
    useTextRows<Testimonial>(config, &TestimonialListView::row);
    return config;
}

} // namespace

TestimonialListView::TestimonialListView(const Website &website, SectionState<Testimonial> &state,
                                         UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                         QWidget *parent)
    : ListColumn<Testimonial>(state, unsavedChanges, testimonialListConfig(website.id, client), parent)
{
    // The selection is the whole testimonial: a copy read again with other values highlights no row.
    setHighlightsEqualRow(true);
}

bool TestimonialListView::matches(const Testimonial &testimonial, const QString &lowerSearch)
{
    // The search text must already be in lower case. Date and draft state are not searched, so
    // typing "draft" finds only testimonials whose name or preview contains that word.
    return testimonial.displayName().toLower().contains(lowerSearch)
        || testimonial.previewText().toLower().contains(lowerSearch);
}

TextRow TestimonialListView::row(const Testimonial &testimonial, bool isSelected)
{
    TextRow row;
    row.isSelected = isSelected;
    // A draft column without a value counts as not a draft, the same reading the form's valuesFrom
    // uses.
    if (testimonial.draft.value_or(false))
        row.badges.append({QObject::tr("Draft"), Theme::orange()});
    row.lines.append({testimonial.displayName(), Theme::TextStyle::Headline});
    // Added even when the preview is empty, unlike the date below, which gets a line only if
    // formattedDate() returns one. An undated testimonial therefore has two lines instead of
    // three.
    row.lines.append({testimonial.previewText(), Theme::TextStyle::Subheadline, true, 2});
    if (const std::optional<QString> date = testimonial.formattedDate())
        row.lines.append({*date, Theme::TextStyle::Caption, true});
    return row;
}
