/*
 * Works out what a picker shows from its rows, load flag, error and search text. Nothing derived
 * is cached, so a changed field counts at the next call. loadStarted opens a load and loadFinished
 * or loadFailed closes it, while subclasses supply the filter and the mark.
 */
#include "components/media/picker/MediaPickerStateBase.h"

#include "components/media/library/MediaLibraryQueries.h"

namespace {

bool hasSuffix(const Media &media, std::initializer_list<const char *> suffixes)
{
    const QString name = media.filename.toLower();
    for (const char *suffix : suffixes)
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

} // namespace

QList<Media> MediaPickerStateBase::filteredMedia() const
{
    QList<Media> shown;
    for (const Media &row : media)
        if (offers(row) && MediaLibraryQueries::matches(row, searchText))
            shown.append(row);
    return shown;
}

MediaPickerStateBase::Content MediaPickerStateBase::content() const
{
    if (isLoading)
        return Content::Loading;
    // The error is tested before the rows: a failed reload leaves the old rows in media, yet the
    // error shows.
    if (errorMessage)
        return Content::Error;
    return filteredMedia().isEmpty() ? Content::Empty : Content::Grid;
}

void MediaPickerStateBase::loadStarted()
{
    isLoading = true;
    errorMessage.reset();
}

void MediaPickerStateBase::loadFinished(QList<Media> rows)
{
    media = std::move(rows);
    isLoading = false;
}

void MediaPickerStateBase::loadFailed(const QString &message)
{
    errorMessage = message;
    isLoading = false;
}

void MediaPickerStateBase::uploadCompleted(const std::optional<Media> &row)
{
    if (!row)
        return;
    media.prepend(*row);
    // The mark is set even when the kind or the search keeps the new row out of the grid.
    mark(row->id);
}

bool MediaPickerStateBase::isImageFile(const Media &media)
{
    return hasSuffix(media, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".svg"});
}

bool MediaPickerStateBase::isVideoFile(const Media &media)
{
    return hasSuffix(media, {".mp4", ".webm"});
}
