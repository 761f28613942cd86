/*
 * Builds the list of one website's tags and decides which rows a search keeps and what each row
 * shows. tagListConfig bundles the texts, two backend reads and the static methods matches and row
 * into one config, which the constructor passes to ListColumn. The column then calls back into
 * these functions, so the class itself keeps no data. Selection lives in the SectionState handed
 * in by the caller.
 */
#include "views/tags/TagListView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"

namespace {

ListColumnConfig<Tag> tagListConfig(qint64 websiteId, BackendClient *client)
{
    // The client is resolved on each call, so the process-wide one is first asked for when a read
    // runs, not while the column is being built.
    const auto backend = [client]() -> BackendClient & { return client ? *client : backendClient(); };
    ListColumnConfig<Tag> config;
    config.texts = {QStringLiteral("tagListView"), QObject::tr("Tags"), QObject::tr("Search tags"),
                    QObject::tr("Loading tags..."), QObject::tr("No Tags"), QStringLiteral("tag"),
                    QObject::tr("No tags yet"), QObject::tr("New Tag"), QObject::tr("Create Tag"),
                    QStringLiteral("Failed to refresh tag: ")};
    // Both captures are used before the first co_await. Code added after it would read them from
    // the closure, which would then have to outlive the suspended task.
    config.load = [backend, websiteId]() -> QCoro::Task<QList<Tag>> {
        Query query = backend().from(QStringLiteral("tags"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("tag_name"), SortOrder::Ascending);
        QList<Tag> rows = co_await query.fetch<Tag>();
        co_return rows;
    };
    config.fetchOne = [backend](qint64 id) -> QCoro::Task<std::optional<Tag>> {
        Query query = backend().from(QStringLiteral("tags"));
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        const QList<Tag> rows = co_await query.fetch<Tag>();
        // No row with this id gives nullopt, which keeps a vanished tag apart from a failed read.
        co_return rows.isEmpty() ? std::nullopt : std::optional<Tag>(rows.first());
    };
    config.matches = &TagListView::matches;
    config.text = [](const Tag &tag) { return tag.tagName; };
    useTextRows<Tag>(config, &TagListView::row);
    return config;
}

} // namespace

TagListView::TagListView(const Website &website, SectionState<Tag> &state, UnsavedChangesManager &unsavedChanges,
                         BackendClient *client, QWidget *parent)
    : ListColumn<Tag>(state, unsavedChanges, tagListConfig(website.id, client), parent)
{
    // The selection is the whole tag: a copy read again with other values highlights no row.
    setHighlightsEqualRow(true);
}

bool TagListView::matches(const Tag &tag, const QString &lowerSearch)
{
    // The caller must pass the search text in lower case, since only the tag's side is lowered
    // here: "new" finds "News", but "New" would not. An empty search matches every tag.
    return tag.tagName.toLower().contains(lowerSearch)
        || (tag.internalDescription && tag.internalDescription->toLower().contains(lowerSearch));
}

TextRow TagListView::row(const Tag &tag, bool isSelected)
{
    TextRow row;
    row.isSelected = isSelected;
    row.lines.append({tag.tagName, Theme::TextStyle::Headline});
    // An absent and an empty slug are treated alike, so no blank line appears in the row; the
    // description below follows the same rule.
    if (tag.slug && !tag.slug->isEmpty())
        row.lines.append({*tag.slug, Theme::TextStyle::Caption, true});
    if (tag.internalDescription && !tag.internalDescription->isEmpty())
        row.lines.append({*tag.internalDescription, Theme::TextStyle::Subheadline, true, 2});
    return row;
}
