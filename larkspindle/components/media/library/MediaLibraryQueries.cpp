/*
 * Fetches a website's media rows from the backend, and separately narrows a list already in memory
 * by search text, so searching needs no new request. Filtering keeps the order of the list it is
 * given.
 */
#include "components/media/library/MediaLibraryQueries.h"

#include "backend/BackendClient.h"

QCoro::Task<QList<Media>> MediaLibraryQueries::load(BackendClient &client, qint64 websiteId)
{
    co_return co_await client.from(QStringLiteral("media"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("website_id"), websiteId)
        .order(QStringLiteral("created_at"), SortOrder::Descending)
        .fetch<Media>();
}

bool MediaLibraryQueries::matches(const Media &media, const QString &searchText)
{
    if (searchText.isEmpty())
        return true;
    const QString query = searchText.toLower();
    // Unset captions and descriptions are skipped. The text is matched as one piece: "red car"
    // does not find "car red".
    return media.filename.toLower().contains(query) || (media.caption && media.caption->toLower().contains(query))
           || (media.description && media.description->toLower().contains(query));
}

QList<Media> MediaLibraryQueries::filtered(const QList<Media> &media, const QString &searchText)
{
    if (searchText.isEmpty())
        return media;
    QList<Media> shown;
    for (const Media &item : media) {
        if (matches(item, searchText))
            shown.append(item);
    }
    return shown;
}
