/*
 * Keeps the single picker's one mark and resolves it to a loaded row, while the kind given at
 * construction decides which rows the base class shows.
 */
#include "components/media/picker/MediaPickerState.h"

MediaPickerState::MediaPickerState(MediaType mediaType, std::optional<qint64> selectedMediaId)
    : localSelection(selectedMediaId)
    , m_mediaType(mediaType)
{
}

void MediaPickerState::tap(qint64 mediaId)
{
    // An empty optional never equals an id, so a tap with no mark sets one: tapping 7, 7, 9 gives
    // 7, none, 9.
    if (localSelection == mediaId)
        localSelection.reset();
    else
        localSelection = mediaId;
}

std::optional<Media> MediaPickerState::confirmedMedia() const
{
    if (!localSelection)
        return std::nullopt;
    for (const Media &row : media)
        if (row.id == *localSelection)
            return row;
    return std::nullopt;
}

QString MediaPickerState::emptyTitle() const
{
    return tr("No Media");
}

QString MediaPickerState::emptyDescription() const
{
    if (!searchText.isEmpty())
        return tr("No media matching %1").arg(quoted(searchText));
    return m_mediaType == MediaType::Video ? tr("No videos found") : tr("No images found");
}

bool MediaPickerState::offers(const Media &media) const
{
    switch (m_mediaType) {
    case MediaType::Image: return isImageFile(media);
    case MediaType::Video: return isVideoFile(media);
    case MediaType::Any: return true;
    }
    // Gives a value outside the enumerators a defined result.
    return true;
}
